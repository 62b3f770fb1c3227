#pragma once
// The process-wide processing settings of the core: filled by the
// application at start-up, read by the processing stages.

#include <cstdint>

namespace omb {

struct ProcessingSettings {
    uint32_t gpuMask = 0xFFFFFFFF;
    bool gpuSelfCheck = false;
    bool gpuBufferGuards = false;
    bool gpuKernelImageRecords = false;
    bool gpuValidation = false;
    uint32_t cpuReservedCores = 1;
    bool cpuEnable = false;
    uint32_t ioThreadsLimitHint = 5;
    // Compression level of the single-file project archive's entries.
    uint32_t projectCompressionLevel = 6;
    // Default of "Project/AbsolutePaths" and the path mode of the project writer.
    bool projectAbsolutePaths = false;
    bool useEmbeddedPreviews = false;
    bool cloudPaths = false;
    double residualSizeExponent = 1.0;
};

// The instance; read it, change it only through setProcessingSettings while
// no processing runs.
const ProcessingSettings& processingSettings();
void setProcessingSettings(const ProcessingSettings& settings);
// The OpenMP maximum, capped by ioThreadsLimitHint when that (read signed)
// lies in [1, maximum].
int maxProcessingThreads();

} // namespace omb
