// Writes and reads a zip archive of 1 GiB of mixed data (text-like,
// incompressible and smooth image-like files) with ZipWriter and ZipReader,
// and the same data with Info-ZIP `zip -6` and `unzip`.
//
//   zip_bench [work folder] [MiB]     (default: $TMPDIR or /tmp, 1024 MiB)

#include "base/io/zip_reader.h"
#include "base/io/zip_writer.h"
#include "base/parallelism.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

using namespace omb;
namespace fs = std::filesystem;

namespace {

struct Figures {
    double wall = 0;
    double cpu = 0;
};

double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

template <class F>
Figures measure(F&& f, int who = RUSAGE_SELF)
{
    const double cpu0 = cpuSeconds(who);
    const auto t0 = std::chrono::steady_clock::now();
    f();
    const auto t1 = std::chrono::steady_clock::now();
    return {std::chrono::duration<double>(t1 - t0).count(), cpuSeconds(who) - cpu0};
}

Figures shell(const std::string& command)
{
    return measure(
        [&] {
            if (std::system(command.c_str()) != 0) {
                std::cerr << "failed: " << command << "\n";
                std::exit(1);
            }
        },
        RUSAGE_CHILDREN);
}

uint64_t next(uint64_t& state)
{
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
}

// Three kinds of content, in turn.
std::string makeFile(size_t size, int kind, uint64_t seed)
{
    std::string out(size, '\0');
    uint64_t s = seed * 0x9E3779B97F4A7C15ull + 1;
    if (kind == 0) {
        static const char* words[] = {"v ", "vt ", "f ", "0.", "-1.", "25", "7", "\n", "3/4/5 ", "mtllib ", "usemtl "};
        size_t at = 0;
        while (at < size) {
            const uint64_t r = next(s);
            const char* w = words[r % 11];
            for (; *w && at < size; ++w) out[at++] = *w;
            if (at < size) out[at++] = static_cast<char>('0' + (r >> 8) % 10);
        }
    } else if (kind == 1) {
        for (size_t i = 0; i + 8 <= size; i += 8) {
            const uint64_t r = next(s);
            std::memcpy(&out[i], &r, 8);
        }
    } else {
        // A smooth gradient with a little noise, like the pixels of a texture.
        for (size_t i = 0; i < size; ++i) {
            const size_t x = i % 4096, y = i / 4096;
            out[i] = static_cast<char>((x / 16 + y / 32 + (next(s) & 3)) & 0xFF);
        }
    }
    return out;
}

void print(const char* what, const Figures& f, double mib)
{
    std::printf("%-44s %7.2f s wall %8.2f s cpu %8.0f MiB/s\n", what, f.wall, f.cpu, mib / f.wall);
}

} // namespace

int main(int argc, char** argv)
{
    const char* tmp = std::getenv("TMPDIR");
    const fs::path work = fs::path(argc > 1 ? argv[1] : tmp ? tmp : "/tmp") / "omb-zip-bench";
    const size_t totalMiB = argc > 2 ? std::stoul(argv[2]) : 1024;
    const size_t fileMiB = 16;
    fs::remove_all(work);
    fs::create_directories(work / "data");

    std::vector<std::string> names;
    for (size_t i = 0; i * fileMiB < totalMiB; ++i) {
        const std::string name = "data/file" + std::to_string(i) + (i % 3 == 0 ? ".obj" : i % 3 == 1 ? ".bin" : ".raw");
        const std::string bytes = makeFile(fileMiB << 20, static_cast<int>(i % 3), i);
        std::ofstream(work / name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        names.push_back(name);
    }
    const double mib = static_cast<double>(names.size() * fileMiB);
    std::printf("%zu files, %.0f MiB of mixed data in %s\n", names.size(), mib, work.c_str());

    const std::string ours = (work / "ours.zip").string();
    const std::string theirs = (work / "infozip.zip").string();
    std::vector<char> chunk(1 << 20);

    auto writeOurs = [&] {
        ZipWriter writer;
        writer.create(ours);
        for (const std::string& name : names) {
            writer.openFile(name, true);
            std::ifstream in(work / name, std::ios::binary);
            while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0)
                writer.write(chunk.data(), in.gcount());
            writer.closeFile();
        }
        writer.close();
    };
    Figures serialWrite;
    {
        ThreadParallelismScope serial(false);
        serialWrite = measure(writeOurs);
    }
    const Figures write = measure(writeOurs);
    const Figures zipWrite = shell("cd " + work.string() + " && zip -q -6 -r infozip.zip data");

    auto readAll = [&](const std::string& archive, bool extract) {
        return measure([&] {
            ZipReader reader;
            reader.open(archive, true);
            for (const std::string& name : reader.fileNames()) {
                reader.openFile(name);
                std::ofstream out;
                if (extract) {
                    fs::create_directories((work / "ours-out" / name).parent_path());
                    out.open(work / "ours-out" / name, std::ios::binary);
                }
                while (reader.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || reader.gcount() > 0) {
                    if (extract) out.write(chunk.data(), reader.gcount());
                }
                if (reader.bad()) {
                    std::cerr << "read failed: " << name << "\n";
                    std::exit(1);
                }
                reader.clear();
                reader.closeFile();
                if (reader.fail()) {
                    std::cerr << "CRC mismatch: " << name << "\n";
                    std::exit(1);
                }
            }
        });
    };
    const Figures readOurs = readAll(ours, false);
    const Figures readTheirs = readAll(theirs, false);
    const Figures testOurs = shell("unzip -tqq " + ours + " >/dev/null");
    const Figures testTheirs = shell("unzip -tqq " + theirs + " >/dev/null");
    const Figures extractOurs = readAll(ours, true);
    const Figures unzipExtract = shell("cd " + work.string() + " && unzip -qq -o -d unzip-out " + ours);

    std::printf("archive sizes: ZipWriter %.1f MiB, zip -6 %.1f MiB\n", fs::file_size(ours) / 1048576.0,
                fs::file_size(theirs) / 1048576.0);
    print("write: ZipWriter, deflate level 6", write, mib);
    print("write: ZipWriter, on one thread", serialWrite, mib);
    print("write: zip -6", zipWrite, mib);
    print("read:  ZipReader, own archive (CRC checked)", readOurs, mib);
    print("read:  ZipReader, zip's archive", readTheirs, mib);
    print("read:  unzip -t, own archive", testOurs, mib);
    print("read:  unzip -t, zip's archive", testTheirs, mib);
    print("extract: ZipReader to files", extractOurs, mib);
    print("extract: unzip -o -d", unzipExtract, mib);
    fs::remove_all(work);
    return 0;
}
