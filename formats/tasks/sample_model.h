#pragma once
// What the application needs to open a model named at start-up: whether a
// file is a model it can import, and where the sample model bundled with
// the application lies. The import itself runs TaskImportModel with
// importModelParamsForPath(path) on the chunk.

#include <string>

namespace omb {

// "<applicationFolder>/sample/sample_model.obj", the sample the build
// generates beside the executable; empty when that file does not exist.
std::string bundledSampleModelPath(const std::string& applicationFolder);

// True when the path's extension (any case) selects a model format that
// this build reads.
bool isModelFilePath(const std::string& path);

} // namespace omb
