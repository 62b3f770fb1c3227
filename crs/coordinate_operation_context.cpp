#include "crs/coordinate_operation_context.h"

#include <atomic>
#include <fstream>
#include <utility>

#include "base/fs/path.h"

namespace omb {

namespace {

thread_local std::shared_ptr<CoordinateOperationContext> currentContext;
std::atomic<int> scopes{0};

} // namespace

bool CoordinateOperationContext::addGrid(const std::string& path)
{
    if (path.empty()) return false;
    for (const auto& g : grids_)
        if (g->path == path) return true;
    std::ifstream in(utf8ToPath(path), std::ios::binary);
    if (!in) return false;
    auto grid = std::make_shared<GeodeticGrid>();
    grid->path = path;
    grids_.push_back(std::move(grid));
    return true;
}

std::shared_ptr<GeodeticGrid> CoordinateOperationContext::findGrid(const CoordinateSystem& source,
                                                                   const CoordinateSystem& target) const
{
    for (const auto& g : grids_) {
        if (!g->source.isDefined() || !g->target.isDefined()) continue;
        if ((g->source == source && g->target == target) || (g->source == target && g->target == source)) return g;
    }
    return nullptr;
}

std::vector<std::string> CoordinateOperationContext::gridPaths() const
{
    std::vector<std::string> paths;
    for (const auto& g : grids_)
        if (!g->path.empty()) paths.push_back(g->path);
    return paths;
}

std::shared_ptr<CoordinateOperationContext> CoordinateOperationContext::current()
{
    return currentContext;
}

CoordinateOperationContextScope::CoordinateOperationContextScope(std::shared_ptr<CoordinateOperationContext> context)
    : previous_(std::exchange(currentContext, std::move(context)))
{
    ++scopes;
}

CoordinateOperationContextScope::~CoordinateOperationContextScope()
{
    currentContext = std::move(previous_);
    --scopes;
}

int CoordinateOperationContextScope::activeCount()
{
    return scopes.load();
}

} // namespace omb
