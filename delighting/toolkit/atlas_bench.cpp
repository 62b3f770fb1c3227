// Timing program of the atlas maps and the atlas-aware filters on a
// generated atlas: a torus cut into 8 x 8 charts per page, the charts laid
// out in a grid with gutters, neighbouring charts sharing their edges in 3D.
//
//   atlas_bench                 the table: one page of 8192^2 on all threads
//                               and on one, four pages of 4096^2 on all
//                               threads; each case in a child process
//   atlas_bench SIZE PAGES THREADS
//                               one case
//
// Each case prints the time of building the maps, one memcpy of a float
// image of the atlas's size, and per pass of the box filter, the maximum
// filter, the multilevel box filter (radius 16) and the guided filter
// (radius 32), with their ratio to the memcpy; then the bytes per atlas texel
// that UVAtlasMaps holds (the base position map included) and the peak
// resident memory of the process (VmHWM) per texel.

#include <omp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "delighting/atlas/uv_atlas_maps.h"
#include "delighting/toolkit/box_filter.h"
#include "delighting/toolkit/guided_filter.h"
#include "delighting/toolkit/max_filter.h"
#include "delighting/toolkit/multilevel_box.h"

using namespace omb;

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

typed_image<float> torusAtlas(uint64_t size, uint64_t pages)
{
    typed_image<float> map(size * pages, size, 4);
    const uint64_t cell = size / 8, gutter = std::max<uint64_t>(2, cell / 64), chart = cell - 2 * gutter;
    const double columns = 8.0 * double(pages);
    const auto rows = static_cast<int64_t>(size);
#pragma omp parallel for schedule(static)
    for (int64_t r = 0; r < rows; ++r) {
        float* out = map.row(uint64_t(r));
        for (uint64_t x = 0; x < size * pages; ++x, out += 4) {
            const uint64_t page = x / size, px = x % size, py = uint64_t(r);
            const uint64_t ci = px / cell, cj = py / cell, a = px % cell, b = py % cell;
            if (a < gutter || b < gutter || a >= gutter + chart || b >= gutter + chart) {
                out[0] = out[1] = out[2] = out[3] = 0.0f;
                continue;
            }
            const double s = (double(page * 8 + ci) + (double(a - gutter) + 0.5) / double(chart)) / columns;
            const double t = (double(cj) + (double(b - gutter) + 0.5) / double(chart)) / 8.0;
            const double ring = 1.0 + 0.4 * std::cos(2 * M_PI * t);
            out[0] = float(ring * std::cos(2 * M_PI * s));
            out[1] = float(ring * std::sin(2 * M_PI * s));
            out[2] = float(0.4 * std::sin(2 * M_PI * t));
            out[3] = 1.0f;
        }
    }
    return map;
}

uint64_t peakKiB()
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::strtoull(line.c_str() + 6, nullptr, 10);
    return 0;
}

// The best of `runs` timings of f.
template <class F>
double best(int runs, F&& f)
{
    double b = 1e30;
    for (int i = 0; i < runs; ++i) {
        const auto t = Clock::now();
        f();
        b = std::min(b, since(t));
    }
    return b;
}

int runCase(uint64_t size, uint64_t pages, int threads)
{
    omp_set_num_threads(threads);
    const uint64_t w = size * pages, h = size;
    const double texels = double(w) * double(h);
    const typed_image<float> positions = torusAtlas(size, pages);

    // Quiet the timing lines of the maps and filters.
    std::fflush(stdout);
    std::streambuf* console = std::cout.rdbuf();
    std::ofstream sink("/dev/null");
    std::cout.rdbuf(sink.rdbuf());

    auto t = Clock::now();
    UVAtlasMaps maps(positions);
    maps.chartPoints(w, h);
    const double chartTime = since(t);
    t = Clock::now();
    maps.teleportMap(w, h);
    const double teleportTime = since(t);

    typed_image<float> image(w, h, 1);
    const auto rows = static_cast<int64_t>(h);
#pragma omp parallel for schedule(static)
    for (int64_t r = 0; r < rows; ++r)
        for (uint64_t x = 0; x < w; ++x) image.at(x, uint64_t(r)) = float((x * 31 + uint64_t(r) * 17) % 97) / 97.0f;
    typed_image<float> copy(w, h, 1);
    std::memset(copy.data(), 0, w * h * sizeof(float));
    const double memcpyTime =
        best(3, [&] { std::memcpy(copy.data(), image.data(), w * h * sizeof(float)); });

    typed_image<float> out(w, h, 1);
    out.setZero(true);
    const typed_image<uint8_t> noMask;
    const double boxCore = best(3, [&] { box3x3Iteration(out, image, maps, noMask); });
    const double boxPass = best(3, [&] { box3x3Iterations(image, maps, 1, noMask); });
    const double maxCore = best(3, [&] { maxFilterIteration(out, image, maps); });
    const double maxPass = best(3, [&] { maxFilterIterations(image, maps, 1); });
    multilevelBoxFilter(image, maps, 16); // maps of the coarser sizes
    const double multilevel = best(2, [&] { multilevelBoxFilter(image, maps, 16); });
    // Radius 16: seven passes at full size, six at a third, one at a ninth.
    const double multilevelPasses = 7.0 + 6.0 / 9.0 + 1.0 / 81.0;
    guidedFilter(image, image, maps, 32, 0.01f);
    const double guided = best(2, [&] { guidedFilter(image, image, maps, 32, 0.01f); });
    const double mapsBytes = 16.0 * texels + double(maps.memoryUsage());

    std::cout.rdbuf(console);
    auto ratio = [&](double s) { return s / memcpyTime; };
    std::printf("%llu page(s) of %llu^2 (%llux%llu atlas), %d thread(s), OMP_WAIT_POLICY=%s\n",
                (unsigned long long)pages, (unsigned long long)size, (unsigned long long)w, (unsigned long long)h,
                threads, std::getenv("OMP_WAIT_POLICY") ? std::getenv("OMP_WAIT_POLICY") : "default");
    std::printf("  maps: chart points %.3f s, teleport map %.3f s\n", chartTime, teleportTime);
    std::printf("  memcpy of the float image          %8.1f ms\n", memcpyTime * 1e3);
    std::printf("  box filter, one pass (core)        %8.1f ms  %5.2fx memcpy\n", boxCore * 1e3, ratio(boxCore));
    std::printf("  box filter, one pass (with copies) %8.1f ms  %5.2fx memcpy\n", boxPass * 1e3, ratio(boxPass));
    std::printf("  maximum filter, one pass (core)    %8.1f ms  %5.2fx memcpy\n", maxCore * 1e3, ratio(maxCore));
    std::printf("  maximum filter, one pass (copies)  %8.1f ms  %5.2fx memcpy\n", maxPass * 1e3, ratio(maxPass));
    std::printf("  multilevel box r=16: %.1f ms, per full-size pass %8.1f ms  %5.2fx memcpy\n", multilevel * 1e3,
                multilevel / multilevelPasses * 1e3, ratio(multilevel / multilevelPasses));
    std::printf("  guided filter r=32: %.1f ms  %5.2fx memcpy\n", guided * 1e3, ratio(guided));
    std::printf("  UVAtlasMaps holds %.1f bytes per atlas texel; peak resident %.1f bytes per texel\n",
                mapsBytes / texels, double(peakKiB()) * 1024.0 / texels);
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4) return runCase(std::strtoull(argv[1], nullptr, 10), std::strtoull(argv[2], nullptr, 10),
                                  std::atoi(argv[3]));
    const int all = omp_get_max_threads();
    const struct {
        const char* size;
        const char* pages;
        int threads;
    } table[] = {{"8192", "1", all}, {"8192", "1", 1}, {"4096", "4", all}};
    for (const auto& c : table) {
        const std::string threads = std::to_string(c.threads);
        const pid_t pid = fork();
        if (pid == 0) {
            execl("/proc/self/exe", argv[0], c.size, c.pages, threads.c_str(), nullptr);
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
    }
    return 0;
}
