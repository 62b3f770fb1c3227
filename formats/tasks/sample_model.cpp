#include "formats/tasks/sample_model.h"

#include "base/fs/file_query.h"
#include "formats/model/model_format.h"
#include "formats/model/model_reader.h"

namespace omb {

std::string bundledSampleModelPath(const std::string& applicationFolder)
{
    const std::string path = applicationFolder + "/sample/sample_model.obj";
    return isFile(path) ? path : std::string();
}

bool isModelFilePath(const std::string& path)
{
    const ModelFormat format = modelFormatFromPath(path);
    return format != ModelFormat::ModelFormatNone && createModelReader(int(format)) != nullptr;
}

} // namespace omb
