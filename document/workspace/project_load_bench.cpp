// Opens folder projects that list many chunks and many frames and prints the
// time of each open, so that the growth with the list length shows.
//
//   project_load_bench [work folder]     (default: $TMPDIR or /tmp)

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "document/chunk.h"
#include "document/testing/project_fixtures.h"
#include "document/workspace/workspace.h"

using namespace omb;
namespace fs = std::filesystem;

namespace {

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void run(const fs::path& work, int chunks, int frames)
{
    const fs::path folder = work / ("omb-project-load-" + std::to_string(chunks) + "-" + std::to_string(frames));
    fs::remove_all(folder);
    fs::create_directories(folder);
    testing::writeLargeProject(folder.string(), chunks, frames);
    const auto start = std::chrono::steady_clock::now();
    auto w = Workspace::create();
    w->open((folder / "p.cvx").string());
    const double opened = secondsSince(start);
    const auto chunk = w->loadedChunk(0);
    const double loaded = secondsSince(start);
    std::printf("%8d chunks %8d frames: document %7.3f s, with chunk 0 %7.3f s (%zu frames)\n", chunks, frames, opened,
                loaded, chunk ? chunk->frameCount() : size_t(0));
    w.reset();
    fs::remove_all(folder);
}

} // namespace

int main(int argc, char** argv)
{
    const char* tmp = std::getenv("TMPDIR");
    const fs::path work = argc > 1 ? fs::path(argv[1]) : fs::path(tmp ? tmp : "/tmp");
    for (int chunks : {1000, 10000, 100000}) run(work, chunks, 1);
    for (int frames : {10000, 50000, 100000, 200000}) run(work, 1, frames);
    return 0;
}
