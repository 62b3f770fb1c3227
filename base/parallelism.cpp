#include "base/parallelism.h"

namespace omb {
namespace {
thread_local bool tParallel = true;
}

bool threadParallelism() { return tParallel; }
void setThreadParallelism(bool on) { tParallel = on; }

} // namespace omb
