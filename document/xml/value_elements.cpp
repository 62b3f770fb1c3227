#include "document/xml/value_elements.h"

namespace omb {

namespace {

const char* const kTextureTypeNames[] = {"diffuse",           "normals",             "occlusion",
                                         "delighting/shadow", "delighting/material", "displacement"};

} // namespace

std::string textureTypeToString(Model::TextureType type)
{
    const int code = static_cast<int>(type);
    return code >= 0 && code < 6 ? kTextureTypeNames[code] : std::string();
}

bool textureTypeFromName(const std::string& name, Model::TextureType& type)
{
    for (int i = 0; i < 6; ++i)
        if (name == kTextureTypeNames[i]) {
            type = static_cast<Model::TextureType>(i);
            return true;
        }
    return false;
}

} // namespace omb
