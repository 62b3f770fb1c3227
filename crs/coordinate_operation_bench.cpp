// Transforming 10 million points from a projected system to geographic 3D
// (WGS 84 / UTM zone 33N to WGS 84 3D) on every core, against PROJ's cs2cs on
// the same points and systems.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <omp.h>

#include "crs/coordinate_operation.h"

using namespace omb;

namespace {

double seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    const size_t n = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 10000000;
    std::vector<vector3<double>> points(n);
    for (size_t i = 0; i < n; ++i)
        points[i] = {300000 + double(i % 4000) * 100.0, 5000000 + double(i / 4000) * 0.8, double(i % 1000)};
    const std::vector<vector3<double>> input = points;
    const CoordinateOperation op(CoordinateSystem(32633), CoordinateSystem(4979));

    auto start = std::chrono::steady_clock::now();
    op.transformPoints(points.data(), points.size(), {});
    const double ours = seconds(start);
    std::printf("operation: %zu points in %.3f s on %d threads (%.1f M points/s)\n", n, ours, omp_get_max_threads(),
                n / ours / 1e6);

    const std::string file = "/tmp/omb_cs2cs_bench_points.txt";
    {
        std::ofstream out(file);
        char line[96];
        for (const vector3<double>& p : input) {
            std::snprintf(line, sizeof line, "%.3f %.3f %.3f\n", p.x, p.y, p.z);
            out << line;
        }
    }
    start = std::chrono::steady_clock::now();
    const int status = std::system(("cs2cs -f %.9f EPSG:32633 EPSG:4979 < " + file + " > " + file + ".out").c_str());
    const double theirs = seconds(start);
    if (status != 0) {
        std::printf("cs2cs failed\n");
        return 1;
    }
    std::printf("cs2cs:     %zu points in %.3f s (%.1f M points/s)\n", n, theirs, n / theirs / 1e6);
    std::printf("ratio: %.1f times as fast as cs2cs\n", theirs / ours);

    // The results agree (cs2cs gives latitude first for EPSG:4979).
    std::ifstream back(file + ".out");
    double worst = 0;
    for (size_t i = 0; i < n; ++i) {
        double lat, lon, h;
        back >> lat >> lon >> h;
        worst = std::max({worst, std::fabs(lat - points[i].y), std::fabs(lon - points[i].x)});
    }
    std::printf("largest difference: %.2e degrees\n", worst);
    std::remove(file.c_str());
    std::remove((file + ".out").c_str());
    return 0;
}
