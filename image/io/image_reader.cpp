#include "image/io/image_reader.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "image/conversions/channel_mapping.h"

namespace omb {

namespace {

ChannelLayout layoutOf(const any_image& image) { return image.channelLayout(); }

uint64_t sampleSizeOf(DataType type) { return DataTypeInfo(type).bytes; }

} // namespace

void ImageReader::setChannelLayout(const ChannelLayout& layout) {
    if (layout.count == info_.channels) info_.setChannelLayout(layout);
}

bool ImageReader::readRegion(uint64_t x, uint64_t y, any_image& out, const ImageProgress& progress) {
    const ChannelMapping converter(info_.channelLayout(), layoutOf(out));
    const uint64_t readerSample = sampleSizeOf(info_.dataType);
    const uint64_t outSample = out.sampleSize();
    const uint64_t w = out.width(), h = out.height();
    const uint64_t pixelBytes = info_.channels * readerSample;

    if (info_.isTiled()) {
        const uint64_t tw = info_.tileWidth, th = info_.tileHeight;
        std::vector<unsigned char> tile(th * tw * pixelBytes);
        uint64_t done = 0;
        for (uint64_t ty = th * (y / th); ty < y + h; ty += th) {
            for (uint64_t tx = tw * (x / tw); tx < x + w; tx += tw) {
                if (!readTile(tx, ty, tile.data())) return false;
                const uint64_t r0 = y > ty ? y - ty : 0, r1 = std::min(th, y + h - ty);
                const uint64_t c0 = x > tx ? x - tx : 0, c1 = std::min(tw, x + w - tx);
                for (uint64_t r = r0; r < r1; ++r) {
                    const unsigned char* src = tile.data() + (r * tw + c0) * pixelBytes;
                    unsigned char* dst = out.rowBytes(ty + r - y) + (tx + c0 - x) * out.channels() * outSample;
                    converter.convert(src, info_.dataType, dst, out.dataType(), c1 - c0, true);
                }
                done += (r1 - r0) * (c1 - c0);
                if (progress) progress(double(done) * 100.0 / double(w * h));
            }
        }
        return true;
    }

    if (out.dataType() == info_.dataType && converter.isIdentity() && x == 0 && y == 0 && w == info_.width &&
        h == info_.height)
        return readAll(out.bytes(), outSample * out.rowLength(), progress);

    std::vector<unsigned char> row(info_.width * pixelBytes);
    for (uint64_t r = 0; r < h; ++r) {
        if (!readRow(y + r, row.data())) return false;
        converter.convert(row.data() + x * pixelBytes, info_.dataType, out.rowBytes(r), out.dataType(), w, true);
        if (progress) progress(double(r) * 100.0 / double(h));
    }
    return true;
}

bool ImageReader::readAll(void* data, size_t stride, const ImageProgress& progress) {
    for (uint64_t i = 0; i < info_.height; ++i) {
        if (!readRow(i, static_cast<unsigned char*>(data) + i * stride)) return false;
        if (progress) progress(double(i) * 100.0 / double(info_.height));
    }
    return true;
}

bool ImageWriter::writeTile(uint64_t, uint64_t, const void*) { return false; }

bool ImageWriter::writeRegion(uint64_t x, uint64_t y, const any_image& image, const ImageProgress& progress) {
    const ChannelMapping converter(layoutOf(image), info_.channelLayout());
    if (image.dataType() == info_.dataType && converter.isIdentity() && x == 0 && y == 0 &&
        image.width() == info_.width && image.height() == info_.height)
        return writeAll(image.bytes(), image.sampleSize() * image.rowLength(), progress);

    const uint64_t writerSample = sampleSizeOf(info_.dataType);
    const uint64_t pixelBytes = info_.channels * writerSample;
    const uint64_t w = image.width(), h = image.height();
    if (info_.isTiled()) {
        const uint64_t tw = info_.tileWidth, th = info_.tileHeight;
        std::vector<unsigned char> tile(tw * th * pixelBytes);
        uint64_t done = 0;
        for (uint64_t by = 0; by < h; by += th) {
            for (uint64_t bx = 0; bx < w; bx += tw) {
                const uint64_t rows = std::min(th, h - by), cols = std::min(tw, w - bx);
                if (rows < th || cols < tw) std::fill(tile.begin(), tile.end(), 0);
                for (uint64_t i = 0; i < rows; ++i)
                    converter.convert(image.rowBytes(by + i) + bx * image.channels() * image.sampleSize(),
                                      image.dataType(), tile.data() + i * tw * pixelBytes, info_.dataType, cols, true);
                if (!writeTile(x + bx, y + by, tile.data())) return false;
                done += rows * cols;
                if (progress) progress(double(done) * 100.0 / double(w * h));
            }
        }
        return true;
    }

    if (x != 0 || w != info_.width) return false;
    if (pixelBytes * info_.width == 0) return false;
    const bool direct = image.dataType() == info_.dataType && converter.isIdentity();
    std::vector<unsigned char> row(direct ? 0 : pixelBytes * info_.width);
    for (uint64_t i = 0; i < h; ++i) {
        const void* data = image.rowBytes(i);
        if (!direct) {
            converter.convert(image.rowBytes(i), image.dataType(), row.data(), info_.dataType, w, true);
            data = row.data();
        }
        if (!writeRow(y + i, data)) return false;
        if (progress) progress(double(i) * 100.0 / double(h));
    }
    return true;
}

bool ImageWriter::writeAll(const void* data, size_t stride, const ImageProgress& progress) {
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    if (info_.isTiled()) {
        const uint64_t tw = info_.tileWidth, th = info_.tileHeight;
        const uint64_t pixelBytes = info_.channels * sampleSizeOf(info_.dataType);
        std::vector<unsigned char> tile(tw * th * pixelBytes);
        uint64_t done = 0;
        for (uint64_t by = 0; by < info_.height; by += th) {
            for (uint64_t bx = 0; bx < info_.width; bx += tw) {
                const uint64_t rows = std::min(th, info_.height - by), cols = std::min(tw, info_.width - bx);
                if (rows < th || cols < tw) std::fill(tile.begin(), tile.end(), 0);
                for (uint64_t i = 0; i < rows; ++i)
                    std::memcpy(tile.data() + i * tw * pixelBytes, bytes + (by + i) * stride + bx * pixelBytes,
                                cols * pixelBytes);
                if (!writeTile(bx, by, tile.data())) return false;
                done += rows * cols;
                if (progress) progress(double(done) * 100.0 / double(info_.width * info_.height));
            }
        }
        return true;
    }
    for (uint64_t i = 0; i < info_.height; ++i) {
        if (!writeRow(i, bytes + i * stride)) return false;
        if (progress) progress(double(i) * 100.0 / double(info_.height));
    }
    return true;
}

} // namespace omb
