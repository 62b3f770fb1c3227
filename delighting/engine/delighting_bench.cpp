// Timing program of the automatic de-lighting engine on generated models.
//
//   delighting_bench                      runs the whole table, each case in a
//                                         child process on 1 and on all threads
//   delighting_bench PAGES SIZE N MODE AO THREADS
//                                         one case: PAGES pages of SIZE^2 on a
//                                         rounded box of 12 N^2 faces, MODE
//                                         single|multi, AO ao|none
//
// Each case prints the wall time of the engine (from the context to the
// output pages), the thread team's wait policy (OMP_WAIT_POLICY, which
// matters on a loaded machine) and the peak resident memory of its process
// (VmHWM) divided by the number of texels of the pages.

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

#include "delighting/engine/delighting_flow.h"
#include "delighting/testing/delighting_fixtures.h"

using namespace omb;

namespace {

// A lit texture on the box's charts: patches of a few colours times the
// shading of the analytic normal; gutters stay black.
PageImages litPages(const delighttest::RoundedBox& box, uint64_t size)
{
    static const float palette[5][3] = {
        {0.70f, 0.35f, 0.30f}, {0.32f, 0.50f, 0.70f}, {0.75f, 0.70f, 0.40f}, {0.40f, 0.62f, 0.38f}, {0.6f, 0.6f, 0.6f}};
    PageImages pages;
    for (int p = 0; p < box.pages; ++p) {
        typed_image<float>& image = pages[static_cast<uint64_t>(p)];
        image = typed_image<float>(size, size, ChannelLayout::fromPreset(ChannelLayout::PresetRGB));
        const auto rows = static_cast<int64_t>(size);
#pragma omp parallel for schedule(dynamic, 16)
        for (int64_t r = 0; r < rows; ++r) {
            float* out = image.row(static_cast<uint64_t>(r));
            for (uint64_t x = 0; x < size; ++x, out += 3) {
                const float u = (float(x) + 0.5f) / float(size);
                const float v = (float(size - 1 - uint64_t(r)) + 0.5f) / float(size);
                const uint64_t cell = (uint64_t(r) / 6) * 977 + x / 6;
                const float* c = palette[(cell * 2654435761u >> 7) % 5];
                float shade = 0.0f;
                for (int side = 0; side < 6; ++side) {
                    const delighttest::RoundedBox::Chart& ch = box.charts[side];
                    if (ch.page != p) continue;
                    const float s = (u - ch.u0) / ch.size, t = (v - ch.v0) / ch.size;
                    if (s < 0.0f || s > 1.0f || t < 0.0f || t > 1.0f) continue;
                    float q[3], n[3];
                    box.surface(side, s, t, q, n);
                    shade = 0.3f + 0.7f * std::max(0.0f, 0.303f * n[0] + 0.505f * n[1] + 0.808f * n[2]);
                }
                for (int k = 0; k < 3; ++k) out[k] = c[k] * shade;
            }
        }
    }
    return pages;
}

// The peak resident set of this process in KiB (0 when unknown).
double peakResidentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6);
    return 0.0;
}

int runCase(int pages, uint64_t size, int n, bool multi, bool ao, int threads)
{
    omp_set_num_threads(threads);
    const delighttest::RoundedBox box = delighttest::makeRoundedBox(n, 0.3f, pages);
    PageImages input = litPages(box, size);
    std::shared_ptr<typed_image<float>> occlusion;
    if (ao) {
        // One channel, as the task hands it over (the mean of the map's
        // linearised red, green and blue).
        occlusion = std::make_shared<typed_image<float>>(size * uint64_t(pages), size,
                                                         ChannelLayout::fromPreset(ChannelLayout::PresetGrey));
        const auto rows = static_cast<int64_t>(size);
#pragma omp parallel for schedule(static)
        for (int64_t r = 0; r < rows; ++r) {
            float* out = occlusion->row(static_cast<uint64_t>(r));
            for (uint64_t x = 0; x < occlusion->width(); ++x)
                out[x] = 0.5f + 0.5f * std::sin(float(x + uint64_t(r)) * 0.01f);
        }
    }
    const ProgressCallback progress;
    const auto start = std::chrono::steady_clock::now();
    PageImages out;
    {
        DelightingContext ctx(&input, occlusion, box.mesh, 1.5f, 1.5f, 1.0f, &progress);
        ctx.consumable_pages = &input; // as the task lets the engine release what it has read
        if (multi)
            delightMultiColor(ctx, out);
        else
            delightSingleColor(ctx, out);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double peak = peakResidentKiB();
    const double texels = double(size) * double(size) * pages;
    const char* policy = std::getenv("OMP_WAIT_POLICY");
    std::fprintf(stderr,
                 "RESULT pages %d size %llu faces %zu mode %s ao %s threads %d wait %s: %.2f s, peak %.1f MiB, %.1f "
                 "bytes/texel\n",
                 pages, static_cast<unsigned long long>(size), box.mesh->faces.size(), multi ? "multi" : "single",
                 ao ? "yes" : "no", threads, policy ? policy : "default", seconds, peak / 1024.0,
                 peak * 1024.0 / texels);
    return out.size() == static_cast<size_t>(pages) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 7)
        return runCase(std::atoi(argv[1]), std::strtoull(argv[2], nullptr, 10), std::atoi(argv[3]),
                       std::strcmp(argv[4], "multi") == 0, std::strcmp(argv[5], "ao") == 0, std::atoi(argv[6]));
    if (argc != 1) {
        std::fprintf(stderr, "usage: %s [PAGES SIZE N single|multi ao|none THREADS]\n", argv[0]);
        return 2;
    }
    const int all = omp_get_max_threads();
    struct Case {
        int pages;
        uint64_t size;
    };
    const Case cases[] = {{1, 4096}, {4, 4096}, {1, 8192}};
    for (const Case& c : cases)
        for (const char* mode : {"single", "multi"})
            for (const char* ao : {"none", "ao"})
                for (const int threads : {all, 1}) {
                    const std::string args[] = {std::to_string(c.pages), std::to_string(c.size), "289", mode, ao,
                                                std::to_string(threads)};
                    const pid_t pid = fork();
                    if (pid == 0) {
                        std::vector<char*> argvChild{argv[0]};
                        for (const std::string& a : args) argvChild.push_back(const_cast<char*>(a.c_str()));
                        argvChild.push_back(nullptr);
                        execv("/proc/self/exe", argvChild.data());
                        _exit(127);
                    }
                    int status = 0;
                    waitpid(pid, &status, 0);
                }
    return 0;
}
