// Whole-process timings of decoding and encoding an 8192 x 8192 RGB image as
// JPEG, PNG and deflate-compressed tiled TIFF, beside the libraries' own
// tools (djpeg, cjpeg, tiffcp) on the same files.
//
//   image_io_bench            prepares the files in a scratch folder and prints the table
//   image_io_bench <op> <in> <out>   one operation (used by the table)

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "image/io/image_format.h"
#include "image/typed_image.h"

using namespace omb;

namespace {

constexpr uint64_t kSize = 8192;

typed_image<uint8_t> makeImage() {
    typed_image<uint8_t> image(kSize, kSize, ChannelLayout::fromPreset(ChannelLayout::PresetRGB));
    uint32_t noise = 12345;
    for (uint64_t y = 0; y < kSize; ++y) {
        uint8_t* row = image.row(y);
        for (uint64_t x = 0; x < kSize; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const int n = static_cast<int>((noise >> 24) & 15) - 8;
            row[3 * x + 0] = static_cast<uint8_t>(std::clamp<int>(static_cast<int>((x * 255) / kSize) + n, 0, 255));
            row[3 * x + 1] = static_cast<uint8_t>(std::clamp<int>(static_cast<int>((y * 255) / kSize) + n, 0, 255));
            row[3 * x + 2] = static_cast<uint8_t>(std::clamp<int>(static_cast<int>(((x ^ y) >> 5) & 255) + n, 0, 255));
        }
    }
    return image;
}

MetadataMap optionsFor(const std::string& path) {
    MetadataMap m;
    if (imageFormatFromPath(path) == ImageFormatTIFF) {
        m[MetaCompression] = Variant(8);
        m[MetaTileWidth] = Variant(256);
        m[MetaTileLength] = Variant(256);
    }
    if (imageFormatFromPath(path) == ImageFormatJPEG) m[MetaQuality] = Variant(90);
    return m;
}

int runOperation(const std::string& op, const std::string& in, const std::string& out) {
    if (op == "decode") {
        const any_image image = readImageFile(in);
        return image.width() == kSize ? 0 : 1;
    }
    if (op == "encode") {
        // The input is the raw RGB bytes of the image (as a PPM for the tools).
        typed_image<uint8_t> image(kSize, kSize, ChannelLayout::fromPreset(ChannelLayout::PresetRGB));
        std::ifstream file(in, std::ios::binary);
        file.seekg(-static_cast<std::streamoff>(kSize * kSize * 3), std::ios::end);
        file.read(reinterpret_cast<char*>(image.bytes()), static_cast<std::streamsize>(kSize * kSize * 3));
        saveImage(out, image, optionsFor(out));
        return 0;
    }
    return 2;
}

struct Timing {
    double wall = 1e9;  // best of three, steady clock
    double user = 0;    // processor time of that run
    double system = 0;
};

// Runs the command through the shell three times; the fastest run.
Timing measure(const std::string& command) {
    Timing best;
    for (int i = 0; i < 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = fork();
        if (pid == 0) {
            execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::cerr << "failed: " << command << "\n";
            return {};
        }
        if (t < best.wall) {
            best.wall = t;
            best.user = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec * 1e-6;
            best.system = usage.ru_stime.tv_sec + usage.ru_stime.tv_usec * 1e-6;
        }
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4) return runOperation(argv[1], argv[2], argv[3]);
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();
    std::string pattern = (std::filesystem::temp_directory_path() / "omb-io-bench-XXXXXX").string();
    const std::string dir = ::mkdtemp(pattern.data());
    auto f = [&](const char* name) { return dir + "/" + name; };

    std::cerr << "preparing " << kSize << " x " << kSize << " RGB files in " << dir << "\n";
    const typed_image<uint8_t> image = makeImage();
    {
        std::ofstream ppm(f("image.ppm"), std::ios::binary);
        ppm << "P6\n" << kSize << " " << kSize << "\n255\n";
        ppm.write(reinterpret_cast<const char*>(image.bytes()), static_cast<std::streamsize>(kSize * kSize * 3));
    }
    saveImage(f("image.jpg"), image, optionsFor("x.jpg"));
    saveImage(f("image.png"), image);
    saveImage(f("image.tif"), image, optionsFor("x.tif"));
    MetadataMap plain;
    plain[MetaCompression] = Variant(1);
    saveImage(f("raw.tif"), image, plain);

    std::printf("%-30s %22s %22s %6s\n", "operation", "ours wall (user/sys)", "tool wall (user/sys)", "ratio");
    auto row = [&](const char* what, const std::string& ours, const std::string& tool) {
        const Timing a = measure(ours);
        char left[64], right[64] = "-";
        std::snprintf(left, sizeof left, "%.3f (%.2f/%.2f)", a.wall, a.user, a.system);
        if (tool.empty()) {
            std::printf("%-30s %22s %22s %6s\n", what, left, right, "-");
            return;
        }
        const Timing b = measure(tool);
        std::snprintf(right, sizeof right, "%.3f (%.2f/%.2f)", b.wall, b.user, b.system);
        std::printf("%-30s %22s %22s %6.2f\n", what, left, right, a.wall / b.wall);
    };
    // The decoders' pixels land somewhere: ours in memory, the tools' in a file.
    row("JPEG decode (djpeg)", self + " decode " + f("image.jpg") + " -",
        "djpeg -outfile " + f("tool.ppm") + " " + f("image.jpg"));
    row("JPEG encode q90 (cjpeg)", self + " encode " + f("image.ppm") + " " + f("out.jpg"),
        "cjpeg -quality 90 -outfile " + f("tool.jpg") + " " + f("image.ppm"));
    row("PNG decode", self + " decode " + f("image.png") + " -", "");
    row("PNG encode", self + " encode " + f("image.ppm") + " " + f("out.png"), "");
    row("TIFF deflate decode (tiffcp)", self + " decode " + f("image.tif") + " -",
        "tiffcp -c none " + f("image.tif") + " " + f("tool-plain.tif"));
    row("TIFF deflate encode (tiffcp)", self + " encode " + f("image.ppm") + " " + f("out.tif"),
        "tiffcp -c zip -t -w 256 -l 256 " + f("raw.tif") + " " + f("tool.tif"));
    std::filesystem::remove_all(dir);
    return 0;
}
