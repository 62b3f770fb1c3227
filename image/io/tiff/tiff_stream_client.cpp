#include "image/io/tiff/tiff_stream_client.h"

#include <tiffio.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <istream>
#include <ostream>
#include <vector>

namespace omb {

namespace {

const TIFFFieldInfo tiffExtraFields[] = {
    {33550, -1, -1, TIFF_DOUBLE, FIELD_CUSTOM, true, true, const_cast<char*>("GeoPixelScale")},
    {33920, -1, -1, TIFF_DOUBLE, FIELD_CUSTOM, true, true, const_cast<char*>("Intergraph TransformationMatrix")},
    {34264, -1, -1, TIFF_DOUBLE, FIELD_CUSTOM, true, true, const_cast<char*>("GeoTransformationMatrix")},
    {33922, -1, -1, TIFF_DOUBLE, FIELD_CUSTOM, true, true, const_cast<char*>("GeoTiePoints")},
    {34735, -1, -1, TIFF_SHORT, FIELD_CUSTOM, true, true, const_cast<char*>("GeoKeyDirectory")},
    {34736, -1, -1, TIFF_DOUBLE, FIELD_CUSTOM, true, true, const_cast<char*>("GeoDoubleParams")},
    {34737, -1, -1, TIFF_ASCII, FIELD_CUSTOM, true, false, const_cast<char*>("GeoASCIIParams")},
    {42112, -1, -1, TIFF_ASCII, FIELD_CUSTOM, true, false, const_cast<char*>("GDAL_METADATA")},
    {42113, -1, -1, TIFF_ASCII, FIELD_CUSTOM, true, false, const_cast<char*>("GDAL_NODATA")},
    {50844, -1, -1, TIFF_DOUBLE, FIELD_CUSTOM, true, true, const_cast<char*>("RPCCoefficient")},
};

void tiffTagExtender(TIFF* tif) {
    TIFFMergeFieldInfo(tif, tiffExtraFields, sizeof(tiffExtraFields) / sizeof(tiffExtraFields[0]));
}

void libTiffErrorHandler(const char*, const char* format, va_list args) {
    char message[256];
    std::vsnprintf(message, sizeof message, format, args);
    std::fprintf(stderr, "libtiff error: %s\n", message);
}

TiffStreamClient& clientOf(thandle_t h) { return *static_cast<TiffStreamClient*>(h); }

tmsize_t streamRead(thandle_t h, void* buffer, tmsize_t n) { return tiffClientRead(clientOf(h), buffer, n); }
tmsize_t streamWrite(thandle_t h, void* data, tmsize_t n) { return tiffClientWrite(clientOf(h), data, n); }
toff_t streamSeek(thandle_t h, toff_t offset, int whence) {
    long long r = tiffClientSeek(clientOf(h), static_cast<long long>(offset), whence);
    return static_cast<toff_t>(r);
}
int streamClose(thandle_t) { return 0; }

// The size of the TIFF data: from the client's start to the stream's end.
toff_t streamSize(thandle_t h) {
    TiffStreamClient& c = clientOf(h);
    std::streamoff end = 0;
    bool measured = false;
    try {
        if (std::ostream* out = c.output()) {
            std::streampos saved = out->tellp();
            out->seekp(0, std::ios::end);
            end = out->tellp();
            out->seekp(saved);
            measured = true;
        }
        if (std::istream* in = c.input()) {
            std::streampos saved = in->tellg();
            in->seekg(0, std::ios::end);
            end = in->tellg();
            in->seekg(saved);
            measured = true;
        }
    } catch (...) {
        c.capture(std::current_exception());
    }
    if (!measured || end < c.startOffset()) return 0;
    return static_cast<toff_t>(end - c.startOffset());
}

int streamMap(thandle_t, void**, toff_t*) { return 0; }
void streamUnmap(thandle_t, void*, toff_t) {}

} // namespace

long long tiffClientRead(TiffStreamClient& c, void* buffer, long long n) {
    std::istream* in = c.input();
    if (!in || n <= 0) return 0;
    try {
        in->read(static_cast<char*>(buffer), static_cast<std::streamsize>(n));
        return static_cast<long long>(in->gcount());
    } catch (...) {
        c.capture(std::current_exception());
        return 0;
    }
}

long long tiffClientWrite(TiffStreamClient& c, const void* data, long long n) {
    std::ostream* out = c.output();
    if (!out || n <= 0) return 0;
    try {
        const std::streampos before = out->tellp();
        out->write(static_cast<const char*>(data), static_cast<std::streamsize>(n));
        const std::streampos after = out->tellp();
        if (before < 0 || after < 0) return 0;
        return static_cast<long long>(after - before);
    } catch (...) {
        c.capture(std::current_exception());
        return 0;
    }
}

long long tiffClientSeek(TiffStreamClient& c, long long offset, int whence) {
    const std::ios::seekdir dir = whence == SEEK_SET ? std::ios::beg : whence == SEEK_CUR ? std::ios::cur : std::ios::end;
    const std::streamoff start = c.startOffset();
    try {
        if (std::ostream* out = c.output()) {
            if (out->fail()) return -1;
            const std::streamoff target = whence == SEEK_SET ? start + offset : offset;
            out->seekp(target, dir);
            if (out->fail()) {
                // Memory streams cannot be positioned past their end: extend
                // them with zero bytes up to the target.
                const std::ios::iostate state = out->rdstate();
                out->clear();
                std::streamoff reference;
                if (whence == SEEK_SET) {
                    reference = start;
                } else if (whence == SEEK_CUR) {
                    reference = out->tellp();
                } else {
                    out->seekp(0, std::ios::end);
                    reference = out->tellp();
                }
                const std::streamoff goal = whence == SEEK_SET ? start + offset : reference + offset;
                if (goal > start && reference >= 0) {
                    out->seekp(0, std::ios::end);
                    std::streamoff endPos = out->tellp();
                    if (endPos < 0) return -1;
                    std::vector<char> zeros(4096, 0);
                    while (endPos < goal) {
                        const std::streamoff chunk = std::min<std::streamoff>(goal - endPos, 4096);
                        out->write(zeros.data(), chunk);
                        if (out->fail()) return -1;
                        endPos += chunk;
                    }
                    out->seekp(goal);
                } else {
                    out->setstate(state);
                    return -1;
                }
            }
            std::istream* in = c.input();
            const std::streampos put = out->tellp();
            if (in && in->tellg() != put) in->seekg(put);
            if (put < 0) return -1;
            return static_cast<long long>(put - start);
        }
        if (std::istream* in = c.input()) {
            if (in->eof()) in->clear(in->rdstate() & ~std::ios::eofbit & ~std::ios::failbit);
            const std::streamoff target = whence == SEEK_SET ? start + offset : offset;
            in->seekg(target, dir);
            if (in->fail()) return -1;
            const std::streampos get = in->tellg();
            if (get < 0) return -1;
            return static_cast<long long>(get - start);
        }
    } catch (...) {
        c.capture(std::current_exception());
    }
    return -1;
}

void TiffStreamClient::bindIOStream(std::iostream& stream) {
    input_ = &stream;
    output_ = &stream;
    start_ = stream.tellp();
    if (start_ < 0) start_ = 0;
}

void TiffStreamClient::bindInput(std::istream& stream) {
    input_ = &stream;
    output_ = nullptr;
    start_ = stream.tellg();
    if (start_ < 0) start_ = 0;
}

void TiffStreamClient::bindOutput(std::ostream& stream) {
    output_ = &stream;
    input_ = nullptr;
    start_ = stream.tellp();
    if (start_ < 0) start_ = 0;
}

TIFF* TiffStreamClient::open(const std::string& extraModes) {
    const char* name = output_ ? "output" : "input";
    const std::string mode = std::string(output_ ? "w" : "r") + "m" + extraModes;
    TIFF* tif = TIFFClientOpen(name, mode.c_str(), static_cast<thandle_t>(this), streamRead, streamWrite, streamSeek,
                               streamClose, streamSize, streamMap, streamUnmap);
    if (!tif) rethrowCaptured();
    return tif;
}

void TiffStreamClient::rethrowCaptured() const {
    if (captured_) std::rethrow_exception(captured_);
}

void initLibTiff() {
    static std::atomic<bool> done{false};
    if (done.load()) return;
    TIFFSetTagExtender(tiffTagExtender);
    TIFFSetErrorHandler(libTiffErrorHandler);
    TIFFSetWarningHandler(nullptr);
    done.store(true);
}

} // namespace omb
