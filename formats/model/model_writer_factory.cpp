#include "formats/model/model_format.h"
#include "formats/model/model_writer.h"
#include "formats/model/model_writer_gltf.h"
#include "formats/model/model_writer_obj.h"
#include "formats/model/model_writer_ply.h"

namespace omb {

std::unique_ptr<ModelWriter> createModelWriter(int code)
{
    switch (code) {
    case ModelFormatOBJ: return std::make_unique<ModelWriterOBJ>();
    case ModelFormatPLY: return std::make_unique<ModelWriterPLY>();
    case ModelFormatGLTF: return std::make_unique<ModelWriterGLTF>();
    default: return nullptr;
    }
}

} // namespace omb
