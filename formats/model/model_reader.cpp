#include "formats/model/model_reader.h"

#include "crs/coordinate_transformer.h"
#include "formats/model/model_format.h"
#include "formats/model/model_reader_gltf.h"
#include "formats/model/model_reader_obj.h"
#include "formats/model/model_reader_ply.h"

namespace omb {

ModelReader::~ModelReader() = default;

bool ModelReader::readEntry(Model& /*model*/, ZipReader& /*archive*/, const std::string& /*entry*/,
                            const ProgressCallback& /*progress*/)
{
    return false;
}

bool ModelReader::read(Model& /*model*/, const std::string& /*path*/, const ProgressCallback& /*progress*/)
{
    return false;
}

bool ModelReader::needsTransform() const
{
    return transformer != nullptr || !shiftFixed || !(shift.x == 0) || !(shift.y == 0) || !(shift.z == 0);
}

void ModelReader::transformVertex(vector3<double>& p)
{
    if (transformer) p = transformer->inverseTransform(p);
    if (!shiftFixed) {
        shift = p;
        shiftFixed = true;
    }
    p = p - shift;
}

std::unique_ptr<ModelReader> createModelReader(int code)
{
    switch (code) {
    case int(ModelFormat::ModelFormatOBJ): return std::make_unique<ModelReaderOBJ>();
    case int(ModelFormat::ModelFormatPLY): return std::make_unique<ModelReaderPLY>();
    case int(ModelFormat::ModelFormatGLTF): return std::make_unique<ModelReaderGLTF>();
    default: return nullptr;
    }
}

} // namespace omb
