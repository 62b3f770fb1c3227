#pragma once
// The context of coordinate operations of one project: the geodetic grid
// files it brings, and the calling thread's current context. Only the grid
// bookkeeping is here; the grids' own transformations are applied by the
// coordinate operations that consult the context.

#include <memory>
#include <string>
#include <vector>

#include "crs/coordinate_system.h"

namespace omb {

// A grid file and the pair of systems it transforms between (undefined
// while the file's own header has not been interpreted).
struct GeodeticGrid {
    std::string path;
    CoordinateSystem source;
    CoordinateSystem target;
};

class CoordinateOperationContext {
public:
    // Adds a grid for the file when the file can be read and no grid with the
    // same path is there already; true when the context holds it afterwards.
    bool addGrid(const std::string& path);
    // The grid between the two systems (either direction), or none.
    std::shared_ptr<GeodeticGrid> findGrid(const CoordinateSystem& source, const CoordinateSystem& target) const;
    const std::vector<std::shared_ptr<GeodeticGrid>>& grids() const { return grids_; }
    // The non-empty grid paths, in order.
    std::vector<std::string> gridPaths() const;

    // The calling thread's current context; empty outside every scope.
    static std::shared_ptr<CoordinateOperationContext> current();

private:
    std::vector<std::shared_ptr<GeodeticGrid>> grids_;
};

// Makes a context the calling thread's current one until the scope ends.
class CoordinateOperationContextScope {
public:
    explicit CoordinateOperationContextScope(std::shared_ptr<CoordinateOperationContext> context);
    ~CoordinateOperationContextScope();
    CoordinateOperationContextScope(const CoordinateOperationContextScope&) = delete;
    CoordinateOperationContextScope& operator=(const CoordinateOperationContextScope&) = delete;

    // Number of scopes alive in the process.
    static int activeCount();

private:
    std::shared_ptr<CoordinateOperationContext> previous_;
};

} // namespace omb
