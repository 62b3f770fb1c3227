#include "formats/model/model_format.h"
#include "formats/model/model_writer.h"
#include "formats/model/model_writer_gltf.h"
#include "formats/model/model_writer_obj.h"
#include "formats/model/model_writer_ply.h"

namespace omb {

std::unique_ptr<ModelWriter> createModelWriter(int code)
{
    switch (code) {
    case int(ModelFormat::ModelFormatOBJ): return std::make_unique<ModelWriterOBJ>();
    case int(ModelFormat::ModelFormatPLY): return std::make_unique<ModelWriterPLY>();
    case int(ModelFormat::ModelFormatGLTF): return std::make_unique<ModelWriterGLTF>();
    default: return nullptr;
    }
}

} // namespace omb
