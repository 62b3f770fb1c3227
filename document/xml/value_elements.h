#pragma once
// Small element forms shared by documents of several kinds: the kind of a
// model texture (the "type" attribute of a "texture" element).

#include <string>

#include "document/mesh/model.h"

namespace omb {

// "diffuse", "normals", "occlusion", "delighting/shadow",
// "delighting/material", "displacement"; empty for any other code.
std::string textureTypeToString(Model::TextureType type);
// Exact, case-sensitive match of those texts; false (type unchanged) otherwise.
bool textureTypeFromName(const std::string& name, Model::TextureType& type);

} // namespace omb
