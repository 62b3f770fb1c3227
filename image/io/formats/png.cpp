#include "image/io/formats/png.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <istream>
#include <sstream>
#include <vector>

#include "image/io/exif.h"
#include "image/io/formats/codec_stream_clients.h"

namespace omb {

struct ImageReaderPNG::State {
    PngStreamClient client;
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<unsigned char> pixels;
    std::vector<png_bytep> rows;
    // The image data as stored (rows with their filter bytes, before expansion).
    uint64_t storedBytes = 0;
};

namespace {

// Library calls under a jump point; only plain data lives in these frames.
int pngReadHeader(ImageReaderPNG::State& s) {
    if (setjmp(png_jmpbuf(s.png))) return -1;
    s.client.attachReader(s.png);
    png_set_sig_bytes(s.png, 8);
    png_read_info(s.png, s.info);
    s.storedBytes = (uint64_t{png_get_rowbytes(s.png, s.info)} + 1) * png_get_image_height(s.png, s.info);
    const int colorType = png_get_color_type(s.png, s.info);
    const int depth = png_get_bit_depth(s.png, s.info);
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(s.png);
    if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(s.png);
    if (png_get_valid(s.png, s.info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(s.png);
    if (depth > 8) png_set_swap(s.png);
    png_read_update_info(s.png, s.info);
    return 0;
}

int pngReadImage(ImageReaderPNG::State& s) {
    if (setjmp(png_jmpbuf(s.png))) return -1;
    png_read_image(s.png, s.rows.data());
    png_read_end(s.png, nullptr);
    return 0;
}

uint32_t be32(const unsigned char* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }

// Walks the chunk headers after the signature (the stream stands just past
// it and is left there): false when a chunk's stated length runs past the
// end of a file of fileBytes bytes (0: size unknown, nothing is checked).
bool chunksLieWithinFile(std::istream& in, std::streampos start, uint64_t fileBytes) {
    if (fileBytes == 0) return true;
    bool fits = true;
    uint64_t at = 8;
    while (at + 12 <= fileBytes) {
        unsigned char header[8];
        in.seekg(start + static_cast<std::streamoff>(at));
        if (!in.read(reinterpret_cast<char*>(header), 8)) break;
        const uint64_t length = be32(header);
        if (length > fileBytes - at - 12) {
            fits = false;
            break;
        }
        if (std::memcmp(header + 4, "IEND", 4) == 0) break;
        at += 12 + length;
    }
    in.clear();
    in.seekg(start + static_cast<std::streamoff>(8));
    return fits;
}

} // namespace

ImageReaderPNG::ImageReaderPNG() : s_(std::make_unique<State>()) {}

ImageReaderPNG::~ImageReaderPNG() {
    destroy();
    s_->client.release();
}

void ImageReaderPNG::destroy() {
    if (s_->png) png_destroy_read_struct(&s_->png, s_->info ? &s_->info : nullptr, nullptr);
    s_->png = nullptr;
    s_->info = nullptr;
    s_->pixels.clear();
    s_->pixels.shrink_to_fit();
    s_->rows.clear();
}

bool ImageReaderPNG::close() {
    destroy();
    s_->client.unbindAndRethrow();
    return true;
}

bool ImageReaderPNG::open(std::istream& stream, const MetadataMap&) {
    close();
    info_ = ImageInfo();
    State& s = *s_;
    s.client.bindInput(stream);
    unsigned char signature[8];
    stream.read(reinterpret_cast<char*>(signature), 8);
    if (stream.gcount() != 8 || stream.fail()) {
        printLibpngError("Can't read signature");
        return false;
    }
    if (png_sig_cmp(signature, 0, 8) != 0) {
        printLibpngError("Invalid signature");
        return false;
    }
    s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngErrorHandler, nullptr);
    if (s.png) s.info = png_create_info_struct(s.png);
    if (!s.png || !s.info) {
        close();
        return false;
    }
    // libpng allocates a text chunk at the length its header states: every
    // chunk must lie within the file. What a compressed chunk (text, XMP, ICC
    // profile) inflates to is bounded by deflate's ratio to the whole file.
    const uint64_t fileBytes = streamBytesFrom(stream, s.client.start());
    if (!chunksLieWithinFile(stream, s.client.start(), fileBytes)) {
        std::fprintf(stderr, "Invalid PNG: a chunk runs past the end of the file\n");
        close();
        return false;
    }
    constexpr uint64_t maxChunk = uint64_t{64} << 20;
    png_set_chunk_malloc_max(
        s.png, static_cast<png_alloc_size_t>(fileBytes == 0 ? maxChunk
                                                            : std::clamp<uint64_t>(fileBytes * 1032, 1 << 16, maxChunk)));
    if (pngReadHeader(s) != 0) {
        close();
        return false;
    }
    info_.width = png_get_image_width(s.png, s.info);
    info_.height = png_get_image_height(s.png, s.info);
    const int colorType = png_get_color_type(s.png, s.info);
    ChannelLayout layout =
        ChannelLayout::fromPreset((colorType & PNG_COLOR_MASK_COLOR) ? ChannelLayout::PresetRGB : ChannelLayout::PresetGrey);
    if (colorType & PNG_COLOR_MASK_ALPHA) layout.addAlpha();
    info_.setChannelLayout(layout);
    info_.dataType = png_get_bit_depth(s.png, s.info) == 16 ? DataType16u : DataType8u;

    png_bytep exif = nullptr;
    png_uint_32 exifSize = 0;
    if (png_get_eXIf_1(s.png, s.info, &exifSize, &exif) != 0 && exif)
        readExifBlock(exif, exifSize, info_.metadata);
    png_textp text = nullptr;
    int count = 0;
    png_get_text(s.png, s.info, &text, &count);
    for (int i = 0; i < count; ++i) {
        if (std::strcmp(text[i].key, "XML:com.adobe.xmp") != 0) continue;
        const size_t length = text[i].compression >= PNG_ITXT_COMPRESSION_NONE ? text[i].itxt_length : 0;
        info_.metadata[MetaXmp] = Variant(text[i].text, static_cast<uint64_t>(length));
    }
    return true;
}

bool ImageReaderPNG::readRow(uint64_t y, void* buffer) {
    State& s = *s_;
    if (!s.png || y >= info_.height) return false;
    const size_t rowBytes = info_.width * info_.channels * (info_.dataType == DataType16u ? 2 : 1);
    if (s.pixels.empty()) {
        // Deflate expands at most 1032 times: a header whose size the file
        // cannot back is refused before the whole image is allocated.
        if (!decodedSizeFitsStream(*s.client.input(), s.client.start(), s.storedBytes, 1032, "PNG")) {
            close();
            return false;
        }
        s.pixels.resize(rowBytes * info_.height);
        s.rows.resize(info_.height);
        for (uint64_t i = 0; i < info_.height; ++i) s.rows[i] = s.pixels.data() + i * rowBytes;
        if (pngReadImage(s) != 0) {
            close();
            return false;
        }
    }
    std::memcpy(buffer, s.pixels.data() + y * rowBytes, rowBytes);
    return true;
}

// ---- writer ----

struct ImageWriterPNG::State {
    PngStreamClient client;
    png_structp png = nullptr;
    png_infop info = nullptr;
    uint64_t rowsWritten = 0;
    std::string exif;
    std::string xmp;
    png_text text{};  // the XMP chunk; kept out of the frames that set jump points
};

namespace {

int pngWriteHeader(ImageWriterPNG::State& s, std::ostream& stream, uint32_t width, uint32_t height, int depth,
                   int colorType) {
    if (setjmp(png_jmpbuf(s.png))) return -1;
    s.client.attachWriter(s.png);
    png_set_IHDR(s.png, s.info, width, height, depth, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!s.exif.empty())
        png_set_eXIf_1(s.png, s.info, static_cast<png_uint_32>(s.exif.size()),
                       reinterpret_cast<png_bytep>(s.exif.data()));
    if (!s.xmp.empty()) png_set_text(s.png, s.info, &s.text, 1);
    png_write_info(s.png, s.info);
    if (depth == 16) png_set_swap(s.png);
    (void)stream;
    return 0;
}

int pngWriteRow(ImageWriterPNG::State& s, const void* data, int level, int strategy, int filter) {
    if (setjmp(png_jmpbuf(s.png))) return -1;
    if (level >= -1) png_set_compression_level(s.png, level);
    if (strategy >= 0) png_set_compression_strategy(s.png, strategy);
    if (filter >= 0) png_set_filter(s.png, 0, filter);
    png_write_row(s.png, static_cast<png_const_bytep>(data));
    return 0;
}

int pngWriteEnd(ImageWriterPNG::State& s) {
    if (setjmp(png_jmpbuf(s.png))) return -1;
    png_write_end(s.png, nullptr);
    return 0;
}

} // namespace

ImageWriterPNG::ImageWriterPNG() : s_(std::make_unique<State>()) {}

ImageWriterPNG::~ImageWriterPNG() {
    destroy();
    s_->client.release();
}

void ImageWriterPNG::destroy() {
    if (s_->png) png_destroy_write_struct(&s_->png, s_->info ? &s_->info : nullptr);
    s_->png = nullptr;
    s_->info = nullptr;
}

bool ImageWriterPNG::open(std::ostream& stream, const ImageInfo& info) {
    close();
    State& s = *s_;
    info_ = info;
    if (info.width == 0 || info.height == 0) {
        printLibpngError("Zero image size");
        return false;
    }
    if (info.width > PNG_UINT_31_MAX || info.height > PNG_UINT_31_MAX) return false;
    const ChannelLayout layout = info.channelLayout();
    const bool rgb = layout.has(ChannelRed) && layout.has(ChannelGreen) && layout.has(ChannelBlue);
    const bool alpha = layout.has(ChannelAlpha);
    const int colorType = rgb ? (alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB)
                              : (alpha ? PNG_COLOR_TYPE_GRAY_ALPHA : PNG_COLOR_TYPE_GRAY);
    info_.setChannelLayout(ChannelLayout::fromPreset(rgb ? (alpha ? ChannelLayout::PresetRGBA : ChannelLayout::PresetRGB)
                                                         : (alpha ? ChannelLayout::PresetGreyAlpha
                                                                  : ChannelLayout::PresetGrey)));
    const bool eight = info.dataType == DataType8i || info.dataType == DataType8u;
    info_.dataType = eight ? DataType8u : DataType16u;
    info_.tileWidth = info_.tileHeight = 0;

    s.exif.clear();
    if (!info.metadata.empty()) {
        std::stringstream block;
        if (!writeExifBlock(block, info.metadata)) return false;
        s.exif = block.str();
    }
    s.xmp.clear();
    if (auto it = info.metadata.find(MetaXmp); it != info.metadata.end()) {
        s.xmp = metaBytes(it->second);
        const size_t zero = s.xmp.find('\0');
        if (zero != std::string::npos) s.xmp.resize(zero);
    }
    s.text = png_text{};
    s.text.compression = PNG_ITXT_COMPRESSION_NONE;
    s.text.key = const_cast<char*>("XML:com.adobe.xmp");
    s.text.text = s.xmp.data();

    s.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngErrorHandler, nullptr);
    if (s.png) s.info = png_create_info_struct(s.png);
    if (!s.png || !s.info) {
        destroy();
        s.client.unbindAndRethrow();
        return false;
    }
    s.client.bindOutput(stream);
    s.rowsWritten = 0;
    if (pngWriteHeader(s, stream, static_cast<uint32_t>(info.width), static_cast<uint32_t>(info.height),
                       eight ? 8 : 16, colorType) != 0) {
        destroy();
        s.client.unbindAndRethrow();
        return false;
    }
    return true;
}

bool ImageWriterPNG::writeRow(uint64_t, const void* data) {
    State& s = *s_;
    if (!s.png || s.rowsWritten >= info_.height) return false;
    const MetadataMap& m = info_.metadata;
    const int level = m.count(MetaPngLevel) ? m.at(MetaPngLevel).toInt() : -2;
    const int strategy = m.count(MetaPngStrategy) ? m.at(MetaPngStrategy).toInt() : -1;
    const int filter = m.count(MetaPngFilter) ? m.at(MetaPngFilter).toInt() : -1;
    if (pngWriteRow(s, data, level, strategy, filter) != 0) {
        destroy();
        s.client.unbindAndRethrow();
        return false;
    }
    ++s.rowsWritten;
    return true;
}

bool ImageWriterPNG::close() {
    State& s = *s_;
    if (!s.png) {
        s.client.unbindAndRethrow();
        return true;
    }
    bool ok = s.rowsWritten == info_.height;
    if (ok && pngWriteEnd(s) != 0) ok = false;
    destroy();
    s.client.unbindAndRethrow();
    return ok;
}

} // namespace omb
