#include "document/processing_settings.h"

#include <omp.h>

namespace omb {

namespace {

ProcessingSettings& instance()
{
    static ProcessingSettings settings;
    return settings;
}

} // namespace

const ProcessingSettings& processingSettings()
{
    return instance();
}

void setProcessingSettings(const ProcessingSettings& settings)
{
    instance() = settings;
}

int maxProcessingThreads()
{
    const int maximum = omp_get_max_threads();
    const int hint = static_cast<int32_t>(instance().ioThreadsLimitHint);
    return hint >= 1 && hint <= maximum ? hint : maximum;
}

} // namespace omb
