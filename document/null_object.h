#pragma once
// The missing-object exceptions of the document: "Null " + the object's name.

#include <stdexcept>

namespace omb {

#define OMB_NULL_OBJECT_ERROR(name, text)                                                                              \
    class name : public std::runtime_error {                                                                           \
    public:                                                                                                            \
        name() : std::runtime_error(text) {}                                                                           \
    };

OMB_NULL_OBJECT_ERROR(null_asset, "Null asset")
OMB_NULL_OBJECT_ERROR(null_camera, "Null camera")
OMB_NULL_OBJECT_ERROR(null_chunk, "Null chunk")
OMB_NULL_OBJECT_ERROR(null_component, "Null component")
OMB_NULL_OBJECT_ERROR(null_document, "Null document")
OMB_NULL_OBJECT_ERROR(null_frame, "Null frame")
OMB_NULL_OBJECT_ERROR(null_mesh, "Null mesh")
OMB_NULL_OBJECT_ERROR(null_model, "Null model")
OMB_NULL_OBJECT_ERROR(null_sensor, "Null sensor")
OMB_NULL_OBJECT_ERROR(null_texture, "Null texture")

#undef OMB_NULL_OBJECT_ERROR

} // namespace omb
