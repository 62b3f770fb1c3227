#pragma once
// Extensions and display names of the mesh format codes shared by the model
// readers and writers (ModelFormat, of the task parameter records; code 22,
// Draco, has no enumerator).

#include <cstdint>
#include <string>

#include "tasks/task_enums.h"

namespace omb {


// The first code whose extension equals the path's lower-cased last
// extension (".dxf" gives 8, never 14); 0 when none does.
ModelFormat modelFormatFromPath(const std::string& path);
// ".obj", ... with the dot; "" for codes outside 1..23.
std::string modelFormatExtension(int code);
// "Wavefront OBJ", ...; "" for codes outside 1..23.
std::string modelFormatName(int code);

} // namespace omb
