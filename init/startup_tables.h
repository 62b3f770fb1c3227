#pragma once
// The start-up registrations of the modules: the tables and coders that the
// lower layers look up at run time but cannot name themselves. The
// application runs them once, first thing, before it opens or saves any
// project.

namespace omb {

// Installs the mesh entry coder of the model archive (binary PLY), so that
// every "model.zip" written holds its mesh as "mesh.ply", and limits the
// project documents that open to the versions this program writes.
void registerStartupTables();

} // namespace omb
