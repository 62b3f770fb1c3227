#include "image/io/image_format.h"

#include <bzlib.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "base/errors.h"
#include "base/fs/path.h"
#include "base/io/utf8_fstream.h"
#include "base/io/compressed_stream.h"
#include "base/io/fixed_buffer.h"
#include "image/io/formats/jpeg.h"
#include "image/io/formats/png.h"
#include "image/io/tiff/image_reader_tiff.h"

namespace omb {

namespace {

// bzip2 for the transparent decompression of image streams.
class Bz2Decompressor : public StreamDecompressor {
public:
    Bz2Decompressor() {
        if (BZ2_bzDecompressInit(&stream_, 0, 0) != BZ_OK) throw std::runtime_error("Can't create bz2 decompressor");
    }
    ~Bz2Decompressor() override { BZ2_bzDecompressEnd(&stream_); }
    void reset() override {
        BZ2_bzDecompressEnd(&stream_);
        std::memset(&stream_, 0, sizeof stream_);
        if (BZ2_bzDecompressInit(&stream_, 0, 0) != BZ_OK) throw std::runtime_error("Can't create bz2 decompressor");
        ended_ = false;
    }
    bool decompress(const uint8_t* input, uint32_t& inputAvailable, uint8_t* output,
                    uint32_t& outputAvailable) override {
        if (ended_) return false;
        stream_.next_in = const_cast<char*>(reinterpret_cast<const char*>(input));
        stream_.avail_in = inputAvailable;
        stream_.next_out = reinterpret_cast<char*>(output);
        stream_.avail_out = outputAvailable;
        const int rc = BZ2_bzDecompress(&stream_);
        inputAvailable = stream_.avail_in;
        outputAvailable = stream_.avail_out;
        if (rc == BZ_STREAM_END) {
            ended_ = true;
            return false;
        }
        if (rc != BZ_OK) throw std::runtime_error("Corrupt bzip2 data");
        return true;
    }

private:
    bz_stream stream_{};
    bool ended_ = false;
};

struct FormatRow {
    const char* extension;
    const char* name;
    const char* mime;
};

const FormatRow& rowOf(ImageFormat f) {
    static const FormatRow rows[] = {
        {"", "", ""},
        {".jpg", "JPEG", "image/jpeg"},
        {".tif", "TIFF", "image/tiff"},
        {".png", "PNG", "image/png"},
        {".bmp", "BMP", ""},
        {".exr", "OpenEXR", ""},
        {".pnm", "PNM", ""},
        {".sgi", "SGI", ""},
        {".cr2", "Canon CR2", ""},
        {"", "", ""},
        {".seq", "SEQ", ""},
        {".bil", "BIL", ""},
        {".asc", "ASCII", ""},
        {".xyz", "XYZ", ""},
        {".ara", "ARA", ""},
        {".tga", "TGA", ""},
        {".dds", "DDS", "image/vnd-ms.dds"},
        {".jp2", "JPEG 2000", ""},
        {".webp", "WebP", "image/webp"},
        {".terrain", "Terrain", "application/vnd.quantized-mesh"},
        {".jxl", "JPEG XL", "image/jxl"},
        {".ktx", "KTX", "image/ktx2"},
    };
    if (f < 0 || f > ImageFormatKTX) return rows[0];
    return rows[f];
}

bool emptyImage(const any_image& image) { return image.empty(); }

} // namespace

ImageFormat detectImageFormat(std::istream& stream) {
    if (stream.bad()) return ImageFormatNone;
    unsigned char b[16];
    stream.read(reinterpret_cast<char*>(b), 16);
    if (stream.gcount() != 16 || stream.bad()) return ImageFormatNone;
    switch (b[0]) {
    case 0xFF:
        if (b[1] == 0xD8) return ImageFormatJPEG;
        if (b[1] == 0x4F) return ImageFormatJP2;
        if (b[1] == 0x0A) return ImageFormatJXL;
        break;
    case 'I':
    case 'M':
        if (b[1] == b[0]) {
            if (b[8] == 'C' && b[9] == 'R' && b[10] == 2 && b[11] == 0) return ImageFormatCR2;
            return ImageFormatTIFF;
        }
        break;
    case 0x89:
        if (b[1] == 'P') return ImageFormatPNG;
        break;
    case 'B':
        if (b[1] == 'M') return ImageFormatBMP;
        if (b[1] == 'Z') return ImageFormatBZ2;
        break;
    case 'v':
        if (b[1] == '/') return ImageFormatEXR;
        break;
    case 'P':
        if (b[1] == '5' || b[1] == '6' || b[1] == 'f') return ImageFormatPNM;
        break;
    case 0x01:
        if (b[1] == 0xDA) return ImageFormatSGI;
        break;
    case 0xED:
        if (b[1] == 0xFE) return ImageFormatSEQ;
        break;
    case 'S':
        if (b[1] == 's') return ImageFormatARA;
        break;
    case 0x00:
        if (b[1] == 0 && b[2] == 2) return ImageFormatTGA;
        if (b[1] == 0 && b[2] == 0 && b[3] == 0x0C) {
            if (std::memcmp(b + 4, "jP  ", 4) == 0) return ImageFormatJP2;
            if (std::memcmp(b + 4, "JXL ", 4) == 0) return ImageFormatJXL;
        }
        break;
    case 'D':
        if (b[1] == 'D' && b[2] == 'S') return ImageFormatDDS;
        break;
    case 'R':
        if (b[1] == 'I' && b[2] == 'F' && b[3] == 'F') return ImageFormatWebP;
        break;
    case 0xAB:
        if (std::memcmp(b + 1, "KTX 20\xBB", 7) == 0) return ImageFormatKTX;
        break;
    }
    return ImageFormatNone;
}

namespace {

// The format of the bytes ahead, the stream left where it was.
ImageFormat detectImageFormatInPlace(std::istream& stream) {
    const std::streampos at = stream.tellg();
    const ImageFormat format = detectImageFormat(stream);
    stream.clear();
    stream.seekg(at);
    return format;
}

} // namespace

ImageFormat imageFormatFromPath(const std::string& path) {
    static const std::pair<const char*, ImageFormat> table[] = {
        {".bz2", ImageFormatBZ2},  {".bmp", ImageFormatBMP},          {".jpg", ImageFormatJPEG},
        {".jpeg", ImageFormatJPEG}, {".png", ImageFormatPNG},         {".tif", ImageFormatTIFF},
        {".tiff", ImageFormatTIFF}, {".pgm", ImageFormatPNM},         {".ppm", ImageFormatPNM},
        {".pfm", ImageFormatPNM},  {".sgi", ImageFormatSGI},          {".exr", ImageFormatEXR},
        {".cr2", ImageFormatCR2},  {".seq", ImageFormatSEQ},          {".bil", ImageFormatBIL},
        {".asc", ImageFormatASC},  {".xyz", ImageFormatXYZ},          {".ara", ImageFormatARA},
        {".tga", ImageFormatTGA},  {".dds", ImageFormatDDS},          {".jp2", ImageFormatJP2},
        {".webp", ImageFormatWebP}, {".terrain", ImageFormatTerrain}, {".jxl", ImageFormatJXL},
        {".ktx", ImageFormatKTX},
    };
    const std::string ext = fileExtensionLower(path);
    for (const auto& [e, f] : table)
        if (ext == e) return f;
    return ImageFormatNone;
}

std::string imageFormatExtension(ImageFormat format) { return rowOf(format).extension; }
std::string imageFormatName(ImageFormat format) { return rowOf(format).name; }
std::string imageFormatMimeType(ImageFormat format) { return rowOf(format).mime; }

std::unique_ptr<ImageReader> createImageReader(ImageFormat format) {
    switch (format) {
    case ImageFormatJPEG: return std::make_unique<ImageReaderJPEG>();
    case ImageFormatTIFF: return std::make_unique<ImageReaderTIFF>();
    case ImageFormatPNG: return std::make_unique<ImageReaderPNG>();
    default: return nullptr;
    }
}

std::unique_ptr<ImageWriter> createImageWriter(ImageFormat format) {
    switch (format) {
    case ImageFormatJPEG: return std::make_unique<ImageWriterJPEG>();
    case ImageFormatTIFF: return std::make_unique<ImageWriterTIFF>();
    case ImageFormatPNG: return std::make_unique<ImageWriterPNG>();
    default: return nullptr;
    }
}

any_image readImageFromReader(ImageReader* reader, const ImageRegion& region, const ChannelLayout& requested,
                              DataType dataType, const ImageProgress& progress) {
    if (!reader) return {};
    const ImageInfo& info = reader->info();
    if (dataType == DataTypeUndefined) dataType = info.dataType;
    uint64_t x0 = 0, y0 = 0, w = info.width, h = info.height;
    if (!region.isWhole()) {
        if (!(region.x0 <= info.width && region.y0 <= info.height && region.x1 - region.x0 <= info.width - region.x0 &&
              region.y1 - region.y0 <= info.height - region.y0))
            throw std::runtime_error("Out of bounds image region");
        x0 = region.x0;
        y0 = region.y0;
        w = region.x1 - region.x0;
        h = region.y1 - region.y0;
    }
    ChannelLayout S = info.channelLayout();
    const ChannelLayout T = requested.count == 0 ? S : requested;
    S.applySourceOverrides(T);
    const bool wantsColour = T.has(ChannelRed) || T.has(ChannelGreen) || T.has(ChannelBlue) || T.has(ChannelGrey);
    if (wantsColour && !S.has(ChannelRed) && !S.has(ChannelGreen) && !S.has(ChannelBlue) && !S.has(ChannelGrey)) {
        const int64_t free = S.firstFreeChannel();
        if (free >= 0) S.roles[ChannelGrey] = free;
    }
    if (T.has(ChannelAlpha) && !S.has(ChannelAlpha)) {
        const int64_t free = S.firstFreeChannel();
        if (free >= 0) S.roles[ChannelAlpha] = free;
    }
    reader->setChannelLayout(S);

    any_image out;
    out.create(w, h, T.count, dataType);
    if (out.channels() != T.count) throw std::runtime_error("Unexpected channel count");
    for (int r = 0; r < kChannelRoleCount; ++r) out.setRole(static_cast<ChannelRole>(r), T.roles[r]);
    out.clampChannelRoles(T.count);
    if (w == 0 || h == 0) return out;
    if (!reader->readRegion(x0, y0, out, progress)) return {};
    return out;
}

namespace {

// A reader of the stream's format (detected when none is given), opened on it.
std::unique_ptr<ImageReader> openReader(std::istream& stream, ImageFormat& format, const MetadataMap& options = {}) {
    if (format == ImageFormatNone) format = detectImageFormatInPlace(stream);
    std::unique_ptr<ImageReader> reader = createImageReader(format);
    if (!reader || !reader->open(stream, options)) return nullptr;
    return reader;
}

} // namespace

any_image readImageFromStream(std::istream& stream, ImageFormat format, const ImageRegion& region,
                              const ChannelLayout& layout, DataType dataType, size_t page,
                              const MetadataMap& options, ImageInfo* info, const ImageProgress& progress) {
    if (format == ImageFormatNone) format = detectImageFormatInPlace(stream);
    if (format == ImageFormatBZ2) {
        icompressedstream inner(stream.rdbuf(), std::make_unique<Bz2Decompressor>());
        return readImageFromStream(inner, ImageFormatNone, region, layout, dataType, page, options, info, progress);
    }
    std::unique_ptr<ImageReader> reader = openReader(stream, format, options);
    if (!reader || !reader->selectPage(page)) return {};
    if (info) *info = reader->info();
    return readImageFromReader(reader.get(), region, layout, dataType, progress);
}

any_image readImageFromStream(std::istream& stream, ImageFormat format, const ChannelLayout& layout,
                              DataType dataType, size_t page, const MetadataMap& options, ImageInfo* info,
                              const ImageProgress& progress) {
    return readImageFromStream(stream, format, ImageRegion{}, layout, dataType, page, options, info, progress);
}

any_image readImageFile(const std::string& path, const ChannelLayout& layout, DataType dataType, size_t page,
                        const MetadataMap& options, const ImageProgress& progress) {
    utf8::ifstream file(path, std::ios::in | std::ios::binary);
    if (!file.isOpen() || file.fail()) return {};
    return readImageFromStream(file, ImageFormatNone, ImageRegion{}, layout, dataType, page, options, nullptr,
                               progress);
}

bool readImageInfo(std::istream& stream, ImageFormat format, size_t page, ImageInfo& info) {
    if (format == ImageFormatNone || format == ImageFormatBZ2) {
        format = detectImageFormatInPlace(stream);
        if (format == ImageFormatBZ2) {
            icompressedstream inner(stream.rdbuf(), std::make_unique<Bz2Decompressor>());
            return readImageInfo(inner, ImageFormatNone, page, info);
        }
    }
    std::unique_ptr<ImageReader> reader = openReader(stream, format);
    if (!reader || !reader->selectPage(page)) return false;
    info = reader->info();
    return true;
}

bool readImageSize(std::istream& stream, ImageFormat format, uint64_t& width, uint64_t& height) {
    ImageInfo info;
    if (!readImageInfo(stream, format, 0, info)) return false;
    width = info.width;
    height = info.height;
    return true;
}

bool readImagePageInfos(std::istream& stream, ImageFormat format, std::vector<ImageInfo>& infos) {
    std::unique_ptr<ImageReader> reader = openReader(stream, format);
    if (!reader) return false;
    infos.clear();
    for (size_t page = 0; reader->selectPage(page); ++page) infos.push_back(reader->info());
    return !infos.empty();
}

bool writeImageToStream(std::ostream& stream, ImageFormat format, const any_image& image,
                        const MetadataMap& metadata) {
    if (emptyImage(image)) return false;
    std::unique_ptr<ImageWriter> writer = createImageWriter(format);
    if (!writer) return false;
    ImageInfo info;
    info.width = image.width();
    info.height = image.height();
    info.dataType = image.dataType();
    info.setChannelLayout(image.channelLayout());
    info.metadata = metadata;
    if (!writer->open(stream, info)) return false;
    if (!writer->writeRegion(0, 0, image, {})) return false;
    if (!writer->close()) return false;
    return !stream.fail() && !stream.bad();
}

void saveImage(const std::string& path, const any_image& image, const MetadataMap& metadata) {
    if (emptyImage(image)) throw empty_image();
    const ImageFormat format = imageFormatFromPath(path);
    // The image goes to a temporary file beside the target first: a failed
    // save must not destroy an existing file.
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) throw file_io_error("Can't save image: " + path, std::error_code(errno, std::generic_category()));
    ::close(fd);
    bool written = false;
    bool closed = false;
    try {
        utf8::fstream file(temporary, std::ios::in | std::ios::out | std::ios::binary | std::ios::trunc);
        if (file.isOpen() && !file.fail()) {
            written = writeImageToStream(file, format, image, metadata);
            file.close();
            closed = true;
        }
    } catch (...) {
        std::remove(temporary.c_str());
        throw;
    }
    if (!written) {
        std::remove(temporary.c_str());
        throw file_io_error("Can't save image: " + path);
    }
    if (!closed) {
        std::remove(temporary.c_str());
        throw file_io_error("Can't close file: " + path);
    }
    // mkstemp creates the file readable by its owner only; give it the usual mode.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(temporary.c_str(), 0666 & ~mask);
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        const int e = errno;
        std::remove(temporary.c_str());
        throw file_io_error("Can't save image: " + path, std::error_code(e, std::generic_category()));
    }
}

ImageBlob blobInitEmpty() { return {}; }

void blobAssignBytes(ImageBlob& blob, const void* data, size_t size) {
    shared_memory_buffer buffer = shared_memory_buffer::allocate(size);
    if (size) std::memcpy(buffer.data(), data, size);
    blob.buffer = std::move(buffer);
}

void blobAssignString(ImageBlob& blob, const std::string& bytes) { blobAssignBytes(blob, bytes.data(), bytes.size()); }

ImageBlob blobFromString(const std::string& bytes) {
    ImageBlob blob;
    blobAssignString(blob, bytes);
    return blob;
}

ImageBlob blobFromBytes(const void* data, size_t size) {
    ImageBlob blob;
    blobAssignBytes(blob, data, size);
    return blob;
}

void encodeImageIntoBlob(ImageBlob& blob, const any_image& image, ImageFormat format, const MetadataMap& metadata) {
    if (emptyImage(image)) {
        blob.buffer = shared_memory_buffer();
        return;
    }
    std::stringstream stream;
    if (!writeImageToStream(stream, format == ImageFormatNone ? ImageFormatTIFF : format, image, metadata))
        throw std::runtime_error("Can't compress image");
    const std::string bytes = stream.str();
    if (bytes.empty()) throw std::runtime_error("Can't compress image");
    blobAssignString(blob, bytes);
}

ImageBlob blobFromImage(const any_image& image, ImageFormat format, const MetadataMap& metadata) {
    ImageBlob blob;
    encodeImageIntoBlob(blob, image, format, metadata);
    return blob;
}

void blobClear(ImageBlob& blob) { blob.buffer = shared_memory_buffer(); }
bool blobIsEmpty(const ImageBlob& blob) { return blob.buffer.size() == 0; }
size_t blobSize(const ImageBlob& blob) { return blob.buffer.size(); }

std::string blobToString(const ImageBlob& blob) {
    if (blobIsEmpty(blob)) return {};
    return std::string(reinterpret_cast<const char*>(blob.buffer.data()), blob.buffer.size());
}

ImageFormat detectImageFormatOfBlob(const ImageBlob& blob) {
    if (blobIsEmpty(blob)) return ImageFormatNone;
    ifixedstream stream(blob.buffer.data(), blob.buffer.size());
    return detectImageFormat(stream);
}

ImageInfo readImageInfoOfBlob(const ImageBlob& blob) {
    ImageInfo info;
    if (blobIsEmpty(blob)) return info;
    ifixedstream stream(blob.buffer.data(), blob.buffer.size());
    ImageInfo read;
    if (readImageInfo(stream, ImageFormatNone, 0, read)) info = std::move(read);
    return info;
}

any_image decodeImageBlobRegion(const ImageBlob& blob, const ImageRegion& region, const ChannelLayout& layout,
                                DataType dataType, const MetadataMap& options) {
    if (blobIsEmpty(blob)) return {};
    ifixedstream stream(blob.buffer.data(), blob.buffer.size());
    return readImageFromStream(stream, ImageFormatNone, region, layout, dataType, 0, options, nullptr, {});
}

any_image decodeImageBlob(const ImageBlob& blob, const ChannelLayout& layout, DataType dataType,
                          const MetadataMap& options) {
    return decodeImageBlobRegion(blob, ImageRegion{}, layout, dataType, options);
}

} // namespace omb

namespace omb {

template <>
const EnumName* enumNames<ImageFormat>()
{
    static const EnumName rows[] = {{0, "None"},  {1, "JPEG"},  {2, "TIFF"},     {3, "PNG"},  {4, "BMP"},
                                    {5, "EXR"},   {6, "PNM"},   {7, "SGI"},      {8, "CR2"},  {10, "SEQ"},
                                    {14, "ARA"},  {15, "TGA"},  {17, "JP2"},     {18, "WebP"}, {19, "terrain"},
                                    {20, "JXL"},  {21, "KTX"},  {0, nullptr}};
    return rows;
}

} // namespace omb
