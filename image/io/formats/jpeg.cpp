#include "image/io/formats/jpeg.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <istream>
#include <sstream>
#include <vector>

#include "image/io/exif.h"
#include "image/io/formats/codec_stream_clients.h"
#include "image/typed_image.h"

namespace omb {

namespace {

constexpr char kXmpId[] = "http://ns.adobe.com/xap/1.0/";         // 28 characters and a zero
constexpr char kExtendedXmpId[] = "http://ns.adobe.com/xmp/extension/";  // 34 characters and a zero
constexpr size_t kXmpIdSize = 29;
constexpr size_t kExtendedXmpIdSize = 35;

struct MpfEntry {
    uint32_t attribute;
    uint32_t size;
    uint32_t offset;
    uint32_t reserved;
};

uint32_t be32(const uint8_t* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }
uint32_t le32(const uint8_t* p) { return uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0]; }
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
float leFloat(const uint8_t* p) {
    const uint32_t bits = le32(p);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

} // namespace

struct ImageReaderJPEG::State {
    JpegStreamClient client;
    MetadataMap options;
    jpeg_decompress_struct cinfo{};
    JpegErrorManager err{};
    bool created = false;
    int64_t currentPage = -1;
    uint64_t nextRow = 0;
    std::vector<MpfEntry> pictures;
    typed_image<uint16_t> thermal;
    float emissivity = 1, R1 = 1, B = 1, F = 1, R2 = 1;
    int32_t O = 0;
    MetadataMap thermalMetadata;
    // Four-ink pages decode their inks here and are delivered as RGB; Adobe's
    // files store the inks inverted (0 is full ink).
    bool cmyk = false;
    bool invertedInks = false;
    std::vector<uint8_t> inks;
};

namespace {

// Library calls under a jump point. Only plain data lives in these frames.
int jpegReadHeader(ImageReaderJPEG::State& s, bool grey, bool eighth) {
    if (setjmp(s.err.jump)) return -1;
    s.cinfo.err = initJpegErrorManager(s.err);
    jpeg_create_decompress(&s.cinfo);
    s.created = true;
    s.client.attachSource(&s.cinfo);
    jpeg_save_markers(&s.cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_save_markers(&s.cinfo, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&s.cinfo, FALSE);
    // The library converts no four-ink page to grey: those arrive as RGB.
    if (grey && s.cinfo.jpeg_color_space != JCS_CMYK && s.cinfo.jpeg_color_space != JCS_YCCK)
        s.cinfo.out_color_space = JCS_GRAYSCALE;
    if (eighth) {
        s.cinfo.scale_num = 1;
        s.cinfo.scale_denom = 8;
        s.cinfo.dct_method = JDCT_IFAST;
        s.cinfo.do_fancy_upsampling = FALSE;
        s.cinfo.do_block_smoothing = FALSE;
    }
    jpeg_calc_output_dimensions(&s.cinfo);
    return 0;
}

int jpegReadScanline(ImageReaderJPEG::State& s, uint64_t y, void* buffer) {
    if (setjmp(s.err.jump)) return -1;
    if (s.nextRow == 0) jpeg_start_decompress(&s.cinfo);
    if (y > s.nextRow) {
        JDIMENSION skip = static_cast<JDIMENSION>(y - s.nextRow);
        while (skip > 0) {
            const JDIMENSION skipped = jpeg_skip_scanlines(&s.cinfo, skip);
            if (skipped == 0) break;
            skip -= skipped;
        }
        s.nextRow = y;
    }
    JSAMPROW row = static_cast<JSAMPROW>(buffer);
    jpeg_read_scanlines(&s.cinfo, &row, 1);
    s.nextRow = y + 1;
    return 0;
}

int jpegRelease(ImageReaderJPEG::State& s) {
    if (setjmp(s.err.jump)) return -1;
    if (s.nextRow > 0) {
        if (s.cinfo.output_scanline < s.cinfo.output_height) jpeg_abort_decompress(&s.cinfo);
        else jpeg_finish_decompress(&s.cinfo);
    }
    return 0;
}

// Finds the Multi-Picture header: the stream position just past "MPF\0" of
// the first APP2 segment that carries one; 0 when there is none.
std::streamoff findMpHeader(std::istream& in) {
    for (;;) {
        uint8_t m[2];
        if (!in.read(reinterpret_cast<char*>(m), 2)) return 0;
        const uint16_t marker = be16(m);
        if (marker == 0xFFD8) continue;
        if (marker == 0xFFD9 || marker == 0xFFDA) return 0;
        const std::streamoff markerPos = static_cast<std::streamoff>(in.tellg()) - 2;
        uint8_t l[2];
        if (!in.read(reinterpret_cast<char*>(l), 2)) return 0;
        const uint16_t length = be16(l);
        if (length < 2) return 0;
        if (marker != 0xFFE2) {
            in.seekg(length - 2, std::ios::cur);
            if (!in) return 0;
            continue;
        }
        std::vector<char> data(length - 2);
        if (!in.read(data.data(), static_cast<std::streamsize>(data.size()))) return 0;
        if (data.size() >= 4 && std::memcmp(data.data(), "MPF\0", 4) == 0) return markerPos + 8;
    }
}

} // namespace

ImageReaderJPEG::ImageReaderJPEG() : s_(std::make_unique<State>()) {}

ImageReaderJPEG::~ImageReaderJPEG() {
    try {
        releaseDecompressor();
    } catch (...) {
    }
}

size_t ImageReaderJPEG::currentPage() const { return static_cast<size_t>(s_->currentPage); }

bool ImageReaderJPEG::open(std::istream& stream, const MetadataMap& options) {
    // A reader opened again forgets the previous file before it binds the new stream.
    releaseDecompressor();
    s_->pictures.clear();
    s_->thermal = typed_image<uint16_t>();
    s_->client.bindInput(stream);
    s_->options = options;
    s_->currentPage = -1;
    return selectPage(0);
}

bool ImageReaderJPEG::close() {
    releaseDecompressor();
    s_->client.unbind();
    s_->pictures.clear();
    s_->thermal = typed_image<uint16_t>();
    s_->currentPage = -1;
    return true;
}

bool ImageReaderJPEG::releaseDecompressor() {
    State& s = *s_;
    if (!s.created) {
        s.currentPage = -1;
        return true;
    }
    int rc = 0;
    if (s.client.isBound()) rc = jpegRelease(s);
    jpeg_destroy_decompress(&s.cinfo);
    s.created = false;
    s.nextRow = 0;
    s.currentPage = -1;
    if (rc != 0) {
        s.client.unbind();
        s.pictures.clear();
        s.client.rethrowCaptured();
        return false;
    }
    return true;
}

bool ImageReaderJPEG::isThermalPage(size_t index) const {
    if (s_->thermal.empty()) return false;
    const size_t T = s_->pictures.empty() ? 1 : s_->pictures.size();
    return index == T;
}

bool ImageReaderJPEG::selectPage(size_t index) {
    State& s = *s_;
    if (isThermalPage(index)) {
        info_ = ImageInfo();
        info_.width = s.thermal.width();
        info_.height = s.thermal.height();
        info_.dataType = DataType16u;
        info_.setChannelLayout(ChannelLayout::fromPreset(ChannelLayout::PresetGrey));
        info_.metadata = s.thermalMetadata;
        s.nextRow = 0;
        s.currentPage = static_cast<int64_t>(index);
        return true;
    }
    if (index != 0 && index >= s.pictures.size()) return false;
    if (s.currentPage == static_cast<int64_t>(index) && s.created) return true;
    if (s.currentPage >= 0 || s.created) releaseDecompressor();
    std::istream* in = s.client.input();
    if (!in || in->bad()) return false;
    in->clear();
    std::streamoff target = s.client.start();
    if (index > 0) {
        in->seekg(s.client.start());
        if (!*in) return false;
        const std::streamoff header = findMpHeader(*in);
        in->clear();
        if (header == 0) return false;
        target = header + s.pictures[index].offset;
    }
    if (in->tellg() != target) {
        in->seekg(target);
        if (!*in) return false;
    }
    s.nextRow = 0;
    const bool grey = metaValueOr(s.options, MetaDecodeGrey, Variant()).toInt() != 0;
    const bool eighth = metaValueOr(s.options, MetaDownscale, Variant()).toInt() == 8;
    if (jpegReadHeader(s, grey, eighth) != 0) {
        jpeg_destroy_decompress(&s.cinfo);
        s.created = false;
        s.currentPage = -1;
        s.client.rethrowCaptured();
        return false;
    }

    // With Huffman coding every 8 x 8 block of the component with the most
    // blocks costs at least one bit, so no stream decodes to more than 2048
    // bytes per byte (four components): a header that claims more is refused
    // here, before the caller allocates the image. Arithmetic coding has no
    // such bound.
    const uint64_t decoded = uint64_t{s.cinfo.output_width} * s.cinfo.output_height * s.cinfo.out_color_components;
    if (!s.cinfo.arith_code && !decodedSizeFitsStream(*in, s.client.start(), decoded, 2048, "JPEG")) {
        jpeg_destroy_decompress(&s.cinfo);
        s.created = false;
        s.currentPage = -1;
        return false;
    }

    info_ = ImageInfo();
    info_.width = s.cinfo.output_width;
    info_.height = s.cinfo.output_height;
    info_.dataType = DataType8u;
    const int components = s.cinfo.out_color_components;
    s.cmyk = s.cinfo.out_color_space == JCS_CMYK && components == 4;
    s.invertedInks = s.cmyk && s.cinfo.saw_Adobe_marker;
    if (components == 1) info_.setChannelLayout(ChannelLayout::fromPreset(ChannelLayout::PresetGrey));
    else if (components == 3 || s.cmyk) info_.setChannelLayout(ChannelLayout::fromPreset(ChannelLayout::PresetRGB));
    else info_.setChannelLayout(ChannelLayout(static_cast<uint64_t>(components)));

    // Extended XMP: chunks are placed one after the other; a chunk that would
    // run past the declared length of the packet is refused.
    std::vector<uint8_t> extended;
    size_t extendedLength = 0, extendedWrite = 0;
    size_t markerBytes = 0;
    for (jpeg_saved_marker_ptr m = s.cinfo.marker_list; m; m = m->next) markerBytes += m->data_length;
    std::vector<uint8_t> flir;
    for (jpeg_saved_marker_ptr m = s.cinfo.marker_list; m; m = m->next) {
        const uint8_t* d = m->data;
        const size_t n = m->data_length;
        if (m->marker == JPEG_APP0 + 1) {
            if (isExifApp1(d, n)) {
                readExifApp1(d, n, info_.metadata);
            } else if (n >= kXmpIdSize && std::memcmp(d, kXmpId, kXmpIdSize) == 0) {
                info_.metadata[MetaXmp] =
                    Variant(reinterpret_cast<const char*>(d + kXmpIdSize), static_cast<uint64_t>(n - kXmpIdSize));
            } else if (n >= kExtendedXmpIdSize && std::memcmp(d, kExtendedXmpId, kExtendedXmpIdSize) == 0) {
                if (info_.metadata.count(MetaExtendedXmp) || n < 75) continue;
                const size_t full = be32(d + 67);
                if (full == 0 || full > markerBytes) continue;  // no packet can be that long
                if (extended.empty()) {
                    extended.assign(full, 0);
                    extendedLength = full;
                }
                const size_t payload = n - 75;
                if (payload > extendedLength - extendedWrite) continue;
                std::memcpy(extended.data() + extendedWrite, d + 75, payload);
                extendedWrite += payload;
            } else if (n >= 8 && std::memcmp(d, "FLIR", 4) == 0) {
                flir.insert(flir.end(), d + 8, d + n);
            }
        } else if (m->marker == JPEG_APP0 + 2 && isMpfApp2(d, n)) {
            readMpfApp2(d, n, info_.metadata);
            const uint64_t count = metaValueOr(info_.metadata, MetaMpfNumberOfImages, Variant()).toUInt64();
            if (count != 0 && s.pictures.empty()) {
                std::vector<unsigned char> entries =
                    metaValueOr(info_.metadata, MetaMpfEntry, Variant()).toUCharArray();
                if (entries.size() == 16 * count) {
                    if (n >= 8 && std::memcmp(d + 4, "\x4D\x4D\x00\x2A", 4) == 0) {
                        for (size_t i = 0; i + 3 < entries.size(); i += 4) {
                            std::swap(entries[i], entries[i + 3]);
                            std::swap(entries[i + 1], entries[i + 2]);
                        }
                    }
                    for (size_t i = 0; i < count; ++i) {
                        const uint8_t* e = &entries[16 * i];
                        const MpfEntry entry{le32(e), le32(e + 4), le32(e + 8), 0};
                        if (((entry.attribute >> 16) & 0xFF) == 1) continue;
                        s.pictures.push_back(entry);
                    }
                }
            }
        }
    }
    if (!extended.empty()) info_.metadata[MetaExtendedXmp] = Variant(extended.data(), extended.size());

    // The FLIR record container.
    if (flir.size() >= 64) {
        const bool big = le32(&flir[20]) > 0x10000;
        auto get32 = [&](size_t at) { return big ? be32(&flir[at]) : le32(&flir[at]); };
        auto get16 = [&](size_t at) { return big ? be16(&flir[at]) : le16(&flir[at]); };
        const uint64_t dir = get32(24), count = get32(28);
        if (dir <= flir.size() && count <= (flir.size() - dir) / 32) {
            for (uint64_t i = 0; i < count; ++i) {
                const size_t e = static_cast<size_t>(dir + 32 * i);
                const uint16_t type = get16(e);
                const uint64_t offset = get32(e + 12), length = get32(e + 16);
                if (offset > flir.size() || length > flir.size() - offset) continue;
                const uint8_t* r = &flir[offset];
                if (type == 1 && length >= 32) {
                    const uint64_t W = uint64_t{le16(r + 12)} + 1, H = uint64_t{le16(r + 16)} + 1;
                    if (length >= W * H * 2 + 32) {
                        typed_image<uint16_t> image(W, H, 1);
                        for (uint64_t y = 0; y < H; ++y)
                            for (uint64_t x = 0; x < W; ++x) image.at(x, y) = le16(r + 32 + 2 * (y * W + x));
                        s.thermal = image;
                    }
                } else if (type == 32 && length >= 784) {
                    s.emissivity = leFloat(r + 32);
                    s.R1 = leFloat(r + 88);
                    s.B = leFloat(r + 92);
                    s.F = leFloat(r + 96);
                    s.O = static_cast<int32_t>(le32(r + 776));
                    s.R2 = leFloat(r + 780);
                }
            }
            s.thermalMetadata = info_.metadata;
        }
    }
    s.currentPage = static_cast<int64_t>(index);
    return true;
}

bool ImageReaderJPEG::readRow(uint64_t y, void* buffer) {
    State& s = *s_;
    if (s.currentPage >= 0 && isThermalPage(static_cast<size_t>(s.currentPage))) {
        if (y >= s.thermal.height()) return false;
        uint16_t* out = static_cast<uint16_t*>(buffer);
        for (uint64_t x = 0; x < s.thermal.width(); ++x) {
            const float sample = static_cast<float>(s.thermal.at(x, y));
            const float K = s.B / std::log(s.R1 / (s.R2 * (sample + static_cast<float>(s.O))) + s.F);
            const double v = static_cast<double>(K * 100.0f) + 0.5;
            out[x] = std::isfinite(v) ? static_cast<uint16_t>(std::clamp(v, 0.0, 65535.0)) : 0;
        }
        return true;
    }
    if (!s.client.isBound() || !s.created || y >= info_.height) return false;
    if (y < s.nextRow) {
        const size_t page = static_cast<size_t>(s.currentPage);
        releaseDecompressor();
        if (!selectPage(page)) return false;
    }
    if (s.cmyk) s.inks.resize(info_.width * 4);
    if (jpegReadScanline(s, y, s.cmyk ? s.inks.data() : buffer) != 0) {
        jpeg_destroy_decompress(&s.cinfo);
        s.created = false;
        s.nextRow = 0;
        s.currentPage = -1;
        s.client.rethrowCaptured();
        return false;
    }
    if (s.cmyk) {
        // As image viewers show them: red = (1 - cyan) (1 - black), rounded.
        const uint8_t flip = s.invertedInks ? 0 : 255;
        const uint8_t* in = s.inks.data();
        uint8_t* out = static_cast<uint8_t*>(buffer);
        for (uint64_t x = 0; x < info_.width; ++x, in += 4) {
            const unsigned white = static_cast<uint8_t>(in[3] ^ flip);
            for (int c = 0; c < 3; ++c) {
                const unsigned ink = static_cast<uint8_t>(in[c] ^ flip);
                *out++ = static_cast<uint8_t>((ink * white + 127) / 255);
            }
        }
    }
    return true;
}

// ---- writer ----

struct ImageWriterJPEG::State {
    JpegStreamClient client;
    jpeg_compress_struct cinfo{};
    JpegErrorManager err{};
    bool created = false;
    uint64_t rowsWritten = 0;
};

namespace {

int jpegStartCompress(ImageWriterJPEG::State& s, uint32_t width, uint32_t height, bool rgb, int quality) {
    if (setjmp(s.err.jump)) return -1;
    s.cinfo.err = initJpegErrorManager(s.err);
    jpeg_create_compress(&s.cinfo);
    s.created = true;
    s.client.attachDestination(&s.cinfo);
    s.cinfo.image_width = width;
    s.cinfo.image_height = height;
    s.cinfo.input_components = rgb ? 3 : 1;
    s.cinfo.in_color_space = rgb ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_set_defaults(&s.cinfo);
    jpeg_set_quality(&s.cinfo, quality, TRUE);
    jpeg_start_compress(&s.cinfo, TRUE);
    return 0;
}

int jpegWriteMarker(ImageWriterJPEG::State& s, const std::string& bytes) {
    if (setjmp(s.err.jump)) return -1;
    jpeg_write_marker(&s.cinfo, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(bytes.data()),
                      static_cast<unsigned>(bytes.size()));
    return 0;
}

int jpegWriteScanline(ImageWriterJPEG::State& s, const void* data) {
    if (setjmp(s.err.jump)) return -1;
    JSAMPROW row = static_cast<JSAMPROW>(const_cast<void*>(data));
    jpeg_write_scanlines(&s.cinfo, &row, 1);
    return 0;
}

int jpegFinish(ImageWriterJPEG::State& s) {
    if (setjmp(s.err.jump)) return -1;
    jpeg_finish_compress(&s.cinfo);
    return 0;
}

bool failWriter(ImageWriterJPEG::State& s) {
    if (s.created) jpeg_destroy_compress(&s.cinfo);
    s.created = false;
    s.client.unbind();
    s.client.rethrowCaptured();
    return false;
}

} // namespace

ImageWriterJPEG::ImageWriterJPEG() : s_(std::make_unique<State>()) {}

ImageWriterJPEG::~ImageWriterJPEG() {
    // Never completes an unfinished image: the file stays without its end.
    if (s_->created) jpeg_destroy_compress(&s_->cinfo);
}

bool ImageWriterJPEG::open(std::ostream& stream, const ImageInfo& info) {
    State& s = *s_;
    if (s.created) {
        jpeg_destroy_compress(&s.cinfo);
        s.created = false;
    }
    if (info.width == 0 || info.height == 0) {
        std::fprintf(stderr, "Zero image size\n");
        return false;
    }
    if (info.width > JPEG_MAX_DIMENSION || info.height > JPEG_MAX_DIMENSION) return false;
    info_ = info;
    s.client.bindOutput(stream);
    const int quality = info.metadata.count(MetaQuality) ? info.metadata.at(MetaQuality).toInt() : 90;
    const ChannelLayout layout = info.channelLayout();
    const bool rgb = layout.has(ChannelRed) && layout.has(ChannelGreen) && layout.has(ChannelBlue);
    info_.dataType = DataType8u;
    info_.tileWidth = info_.tileHeight = 0;
    info_.setChannelLayout(ChannelLayout::fromPreset(rgb ? ChannelLayout::PresetRGB : ChannelLayout::PresetGrey));
    if (jpegStartCompress(s, static_cast<uint32_t>(info.width), static_cast<uint32_t>(info.height), rgb, quality) != 0)
        return failWriter(s);
    s.rowsWritten = 0;

    if (!info.metadata.empty()) {
        std::stringstream exif;
        if (!writeExifApp1(exif, info.metadata)) {
            jpeg_destroy_compress(&s.cinfo);
            s.created = false;
            s.client.unbind();
            return false;
        }
        const std::string block = exif.str();
        if (block.size() <= 65533 && jpegWriteMarker(s, block) != 0) return failWriter(s);
    }
    auto xmp = info.metadata.find(MetaXmp);
    if (xmp != info.metadata.end()) {
        const std::string packet = metaBytes(xmp->second);
        if (!packet.empty()) {
            std::string segment(kXmpId, kXmpIdSize);
            segment += packet;
            if (segment.size() <= 65533 && jpegWriteMarker(s, segment) != 0) return failWriter(s);
        }
    }
    return true;
}

bool ImageWriterJPEG::writeRow(uint64_t y, const void* data) {
    State& s = *s_;
    if (!s.created || y != s.rowsWritten || y >= info_.height) return false;
    if (jpegWriteScanline(s, data) != 0) return failWriter(s);
    ++s.rowsWritten;
    return true;
}

bool ImageWriterJPEG::close() {
    State& s = *s_;
    if (!s.client.isBound()) return true;
    if (!s.created) return false;
    if (s.rowsWritten < info_.height) {
        // An unfinished image is a failure: abandon it without the end marker.
        jpeg_destroy_compress(&s.cinfo);
        s.created = false;
        s.client.unbind();
        return false;
    }
    if (jpegFinish(s) != 0) return failWriter(s);
    jpeg_destroy_compress(&s.cinfo);
    s.created = false;
    s.client.unbind();
    return true;
}

} // namespace omb
