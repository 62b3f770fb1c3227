#pragma once
// The PLY coding of the stored mesh of a mesh model: installs the coder
// through which the model archive reads and writes its mesh entry. Start-up
// calls it once, before any project is opened or saved.

namespace omb {

// Installs the PLY mesh entry coder (replacing any other).
void installMeshEntryCoding();

} // namespace omb
