// The zip engine: creating archives, entry compressors (deflate on all
// processor threads, bzip2, Zstandard) and the directory records.

#include "base/failure.h"
#include "base/io/zip_archive.h"
#include "base/io/zip_archive_codecs.h"
#include "base/parallelism.h"

#include <algorithm>
#include <cstring>
#include <ostream>

namespace omb {

using namespace zipfmt;

namespace {

constexpr uint64_t deflateBatchSize = 128 * 1024 * 1024;
constexpr uint64_t deflateWindow = 32768;
constexpr uint64_t singleChunkLimit = 0x13FFFF;
constexpr uint64_t chunkSize = 0x20000;
constexpr size_t localExtraSize = 20;

// Info-ZIP's Unicode path record (0x7075) for a name that is not plain ASCII:
// version 1, the CRC-32 of the stored name and the name in UTF-8. Info-ZIP's
// unzip converts the names of entries made on MS-DOS from the OEM code page
// even when their UTF-8 flag is set; this record it takes as it is. Empty for
// ASCII names and for names too long to carry it.
std::string unicodePathExtra(const std::string& name)
{
    const bool ascii =
        std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii || name.size() > 0xFFFF - localExtraSize - 9) return {};
    std::string record;
    append16(record, 0x7075);
    append16(record, static_cast<uint16_t>(5 + name.size()));
    record += '\x01';
    append32(record, static_cast<uint32_t>(
                         crc32(0, reinterpret_cast<const Bytef*>(name.data()), static_cast<uInt>(name.size()))));
    return record + name;
}

uint16_t deflateFlags(int level)
{
    switch (level) {
    case 8:
    case 9: return 0x0002;
    case 2: return 0x0004;
    case 1: return 0x0006;
    default: return 0;
    }
}

bool needsZip64(uint64_t value) { return value >= noValue32; }

uint32_t field32(uint64_t value) { return needsZip64(value) ? noValue32 : static_cast<uint32_t>(value); }

// Compresses [begin, end) of the batch as one piece of a raw deflate stream:
// with up to 32 KiB of the bytes before it as dictionary, ending on a byte
// boundary (sync flush) or, for the very last piece, with the final block.
bool deflateChunk(z_stream& z, int level, const uint8_t* batch, uint64_t begin, uint64_t end, bool last,
                  std::vector<uint8_t>& out)
{
    int code = deflateReset(&z);
    if (code != Z_OK) {
        printErrorText("Can't reset compressor (deflate error " + std::to_string(code) + ")");
        return false;
    }
    code = deflateParams(&z, level, Z_DEFAULT_STRATEGY);
    if (code != Z_OK) {
        printErrorText("Can't reset compressor params (deflate error " + std::to_string(code) + ")");
        return false;
    }
    if (begin > 0) {
        const uint64_t dictionary = std::min(begin, deflateWindow);
        code = deflateSetDictionary(&z, batch + begin - dictionary, static_cast<uInt>(dictionary));
        if (code != Z_OK) {
            printErrorText("Can't compress data (deflate error " + std::to_string(code) + ")");
            return false;
        }
    }
    z.next_in = const_cast<Bytef*>(batch + begin);
    z.avail_in = static_cast<uInt>(end - begin);
    out.resize(1024);
    size_t produced = 0;
    for (;;) {
        z.next_out = out.data() + produced;
        z.avail_out = static_cast<uInt>(out.size() - produced);
        code = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
        produced = out.size() - z.avail_out;
        // Z_BUF_ERROR: nothing was left to do after a flush that filled the vector exactly.
        if (code == Z_STREAM_END || (code == Z_BUF_ERROR && !last)) break;
        if (code != Z_OK) {
            printErrorText("Can't compress data (deflate error " + std::to_string(code) + ")");
            return false;
        }
        if (z.avail_out > 0 && !last) break;
        if (z.avail_out == 0) out.resize(produced + produced / 2);
    }
    out.resize(produced);
    return true;
}

} // namespace

bool ZipArchive::create(const std::string& path) { return create(createZipStreamPosix(path, ZipStreamCreate)); }

bool ZipArchive::create(std::ostream& out) { return create(createZipStreamCpp(out)); }

bool ZipArchive::create(std::unique_ptr<ZipStream> stream)
{
    discard();
    if (!stream) return false;
    stream_ = std::move(stream);
    const int64_t start = stream_->tell();
    archiveStart_ = start < 0 ? 0 : static_cast<uint64_t>(start);
    modified_ = true;
    return true;
}

bool ZipArchive::openEntryForWriting(const char* name, int method, int level)
{
    if (method != methodStored && method != methodDeflate && method != methodBzip2 && method != methodZstd) {
        printErrorText("Unsupported compression method");
        return false;
    }
    if ((readOpen_ || writeOpen_) && !closeEntry()) return false;
    if (!stream_) return false;
    modified_ = true;
    output_.resize(bufferLimit_);
    outputFill_ = 0;
    dataWritten_ = false;
    writeCrc_ = 0;
    writeCompressed_ = writeUncompressed_ = 0;

    writeEntry_ = ZipEntry{};
    writeEntry_.versionNeeded = 20;
    writeEntry_.method = static_cast<uint16_t>(method);
    writeEntry_.modificationDate = 0x0021;
    writeEntry_.name = name ? name : "-";
    if (method == methodDeflate) writeEntry_.flags = deflateFlags(level);
    // Readers take a name without the flag as code page 437.
    if (!unicodePathExtra(writeEntry_.name).empty()) writeEntry_.flags |= utf8NameFlag;
    writeMethod_ = method;

    const int64_t position = stream_->tell();
    if (position < 0 || static_cast<uint64_t>(position) < archiveStart_ || !writeLocalHeader()) {
        printErrorText("Can't append local file header");
        return false;
    }
    writeOffset_ = static_cast<uint64_t>(position) - archiveStart_;

    Codecs& c = *codecs_;
    switch (method) {
    case methodDeflate: {
        accumulation_.clear();
        prefixLength_ = 0;
        level_ = level;
        c.checkDeflater = z_stream{};
        const int code = deflateInit2(&c.checkDeflater, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        if (code != Z_OK) {
            printErrorText("Can't initialize compressor (deflate error " + std::to_string(code) + ")");
            return false;
        }
        c.checkDeflaterReady = true;
        break;
    }
    case methodBzip2: {
        c.bzipEncoder = bz_stream{};
        const int code = BZ2_bzCompressInit(&c.bzipEncoder, level, 0, 35);
        if (code != BZ_OK) {
            printErrorText("Can't initialize compressor (bzip2 error " + std::to_string(code) + ")");
            return false;
        }
        c.bzipEncoderReady = true;
        break;
    }
    case methodZstd:
        c.zstdEncoder = ZSTD_createCCtx();
        if (!c.zstdEncoder) {
            printErrorText("Can't initialize compressor (zstd error)");
            return false;
        }
        ZSTD_CCtx_setParameter(c.zstdEncoder, ZSTD_c_compressionLevel, level);
        break;
    default: break;
    }
    writeOpen_ = true;
    return true;
}

uint64_t ZipArchive::write(const void* bytes, uint64_t count)
{
    if (!writeOpen_) return 0;
    return compress(static_cast<const uint8_t*>(bytes), count, false) ? count : 0;
}

bool ZipArchive::compress(const uint8_t* data, uint64_t count, bool finish)
{
    if (count > 0) writeCrc_ = static_cast<uint32_t>(crc32_z(writeCrc_, data, count));
    Codecs& c = *codecs_;
    switch (writeMethod_) {
    case methodStored:
        if (!appendOutput(data, count)) return false;
        writeCompressed_ += count;
        writeUncompressed_ += count;
        return true;
    case methodDeflate:
        if (count > 0) accumulation_.insert(accumulation_.end(), data, data + count);
        if (!finish && accumulation_.size() < deflateBatchSize) return true;
        return compressDeflateBatch(finish);
    case methodBzip2: {
        bz_stream& b = c.bzipEncoder;
        b.next_in = reinterpret_cast<char*>(const_cast<uint8_t*>(data));
        b.avail_in = static_cast<unsigned>(count);
        for (;;) {
            if (b.avail_in == 0 && !finish) break;
            if (outputFill_ == output_.size() && !flushOutput(false)) return false;
            const unsigned room = static_cast<unsigned>(output_.size() - outputFill_);
            const unsigned before = b.avail_in;
            b.next_out = reinterpret_cast<char*>(output_.data() + outputFill_);
            b.avail_out = room;
            const int code = BZ2_bzCompress(&b, finish ? BZ_FINISH : BZ_RUN);
            const bool accepted = finish ? (code == BZ_FINISH_OK || code == BZ_STREAM_END) : code == BZ_RUN_OK;
            if (!accepted) {
                printErrorText("Can't compress data (bzip2 error " + std::to_string(code) + ")");
                return false;
            }
            writeUncompressed_ += before - b.avail_in;
            writeCompressed_ += room - b.avail_out;
            outputFill_ += room - b.avail_out;
            if (code == BZ_STREAM_END) break;
        }
        return true;
    }
    case methodZstd: {
        ZSTD_inBuffer in{data, count, 0};
        for (;;) {
            if (in.pos == in.size && !finish) break;
            if (outputFill_ == output_.size() && !flushOutput(false)) return false;
            ZSTD_outBuffer out{output_.data() + outputFill_, output_.size() - outputFill_, 0};
            const size_t before = in.pos;
            const size_t left = ZSTD_compressStream2(c.zstdEncoder, &out, &in, finish ? ZSTD_e_end : ZSTD_e_continue);
            if (ZSTD_isError(left)) {
                printErrorText(std::string("Can't compress data (zstd error ") + ZSTD_getErrorName(left) + ")");
                return false;
            }
            writeUncompressed_ += in.pos - before;
            writeCompressed_ += out.pos;
            outputFill_ += static_cast<uint32_t>(out.pos);
            if (finish ? left == 0 : in.pos == in.size) break;
        }
        return true;
    }
    default: return false;
    }
}

bool ZipArchive::compressDeflateBatch(bool finish)
{
    const uint64_t prefix = prefixLength_;
    const uint64_t total = accumulation_.size();
    const uint64_t n = total - prefix;
    const uint64_t c = (n >= 1 && n <= singleChunkLimit) ? n : chunkSize;
    const int64_t k = static_cast<int64_t>(std::max<uint64_t>(1, n / c));
    const uint8_t* batch = accumulation_.data();
    const int level = level_;
    std::vector<std::vector<uint8_t>> chunks(static_cast<size_t>(k));

    ExceptionSlot slot;
    bool failed = false;
#pragma omp parallel if (k > 1 && threadParallelism()) reduction(|| : failed)
    {
        z_stream z{};
        const int code = deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        bool ready = code == Z_OK;
        if (!ready) {
            printErrorText("Can't initialize compressor (deflate error " + std::to_string(code) + ")");
            failed = true;
        }
#pragma omp for schedule(dynamic, 1)
        for (int64_t i = 0; i < k; ++i) {
            if (!ready || slot.failed) continue;
            try {
                const uint64_t begin = prefix + static_cast<uint64_t>(i) * c;
                const uint64_t end = i == k - 1 ? total : begin + c;
                if (!deflateChunk(z, level, batch, begin, end, finish && i == k - 1, chunks[static_cast<size_t>(i)])) {
                    failed = true;
                    ready = false;
                }
            } catch (...) {
                slot.capture(std::current_exception());
            }
        }
        if (code == Z_OK) deflateEnd(&z);
    }
    slot.rethrowIfSet();
    if (failed) return false;

    for (const auto& chunk : chunks) {
        if (!appendOutput(chunk.data(), chunk.size())) return false;
        writeCompressed_ += chunk.size();
    }
    writeUncompressed_ += n;
    if (finish) {
        accumulation_.clear();
        prefixLength_ = 0;
    } else {
        const uint64_t keep = std::min(total, deflateWindow);
        std::memmove(accumulation_.data(), accumulation_.data() + total - keep, keep);
        accumulation_.resize(keep);
        prefixLength_ = keep;
    }
    return true;
}

bool ZipArchive::appendOutput(const uint8_t* data, uint64_t count)
{
    while (count > 0) {
        if (outputFill_ == output_.size() && !flushOutput(false)) return false;
        const uint64_t piece = std::min<uint64_t>(count, output_.size() - outputFill_);
        std::memcpy(output_.data() + outputFill_, data, piece);
        outputFill_ += static_cast<uint32_t>(piece);
        data += piece;
        count -= piece;
    }
    return true;
}

bool ZipArchive::flushOutput(bool forced)
{
    if (outputFill_ == 0) return true;
    // The fill is counted in 32 bits: an entry that outgrows that goes out
    // like an unbuffered one, its header rewritten at the close.
    if (!forced && bufferWholeEntries_ && output_.size() <= 0x7FFFFFFFu) {
        if (outputFill_ == output_.size()) output_.resize(output_.size() * 2);
        return true;
    }
    if (stream_->write(output_.data(), outputFill_) != outputFill_) {
        printErrorText("Can't write file data");
        return false;
    }
    outputFill_ = 0;
    dataWritten_ = true;
    return true;
}

bool ZipArchive::writeLocalHeader()
{
    const std::string& name = writeEntry_.name;
    if (name.size() > 0xFFFF) return false;
    const std::string unicodePath = unicodePathExtra(name);
    const size_t headerSize = localHeaderSize + name.size() + localExtraSize + unicodePath.size();
    if (output_.size() < headerSize) output_.resize(headerSize);
    if (outputFill_ < headerSize) outputFill_ = static_cast<uint32_t>(headerSize);
    const bool zip64 = needsZip64(writeCompressed_) || needsZip64(writeUncompressed_);
    uint8_t* h = output_.data();
    put32(h, localHeaderSignature);
    put16(h + 4, 45);
    put16(h + 6, writeEntry_.flags);
    put16(h + 8, writeEntry_.method);
    put16(h + 10, writeEntry_.modificationTime);
    put16(h + 12, writeEntry_.modificationDate);
    put32(h + 14, writeEntry_.crc32);
    put32(h + 18, zip64 ? noValue32 : static_cast<uint32_t>(writeCompressed_));
    put32(h + 22, zip64 ? noValue32 : static_cast<uint32_t>(writeUncompressed_));
    put16(h + 26, static_cast<uint16_t>(name.size()));
    put16(h + 28, static_cast<uint16_t>(localExtraSize + unicodePath.size()));
    std::memcpy(h + localHeaderSize, name.data(), name.size());
    uint8_t* x = h + localHeaderSize + name.size();
    std::memset(x, 0, localExtraSize);
    if (zip64) {
        put16(x, 0x0001);
        put16(x + 2, 16);
        put64(x + 4, writeUncompressed_);
        put64(x + 12, writeCompressed_);
    } else {
        // A placeholder of the same length keeps every local header the same size.
        put16(x, 0xA11E);
        put16(x + 2, 16);
        put16(x + 4, 0x8000);
    }
    std::memcpy(x + localExtraSize, unicodePath.data(), unicodePath.size());
    return true;
}

void ZipArchive::releaseEncoder()
{
    Codecs& c = *codecs_;
    if (c.checkDeflaterReady) deflateEnd(&c.checkDeflater);
    c.checkDeflaterReady = false;
    if (c.bzipEncoderReady) BZ2_bzCompressEnd(&c.bzipEncoder);
    c.bzipEncoderReady = false;
    ZSTD_freeCCtx(c.zstdEncoder);
    c.zstdEncoder = nullptr;
}

bool ZipArchive::closeWriteEntry()
{
    bool ok;
    try {
        ok = compress(nullptr, 0, true);
    } catch (...) {
        writeOpen_ = false;
        releaseEncoder();
        throw;
    }
    writeOpen_ = false;
    releaseEncoder();
    if (!ok) return false;

    ZipEntry& e = writeEntry_;
    if (needsZip64(writeCompressed_) || needsZip64(writeUncompressed_) || needsZip64(writeOffset_))
        e.versionMadeBy = e.versionNeeded = 45;
    e.crc32 = writeCrc_;
    e.compressedSize = field32(writeCompressed_);
    e.uncompressedSize = field32(writeUncompressed_);
    e.localHeaderOffset = field32(writeOffset_);
    e.extra.clear();
    std::string values;
    if (needsZip64(writeUncompressed_)) append64(values, writeUncompressed_);
    if (needsZip64(writeCompressed_)) append64(values, writeCompressed_);
    if (needsZip64(writeOffset_)) append64(values, writeOffset_);
    if (!values.empty()) {
        append16(e.extra, 0x0001);
        append16(e.extra, static_cast<uint16_t>(values.size()));
        e.extra += values;
    }
    e.extra += unicodePathExtra(e.name);
    entries_.push_back(e);

    if (!dataWritten_) {
        if (!writeLocalHeader()) {
            printErrorText("Can't update local file header");
            return false;
        }
        return flushOutput(true);
    }
    if (!flushOutput(true)) return false;
    outputFill_ = 0;
    if (!writeLocalHeader()) {
        printErrorText("Can't update local file header");
        return false;
    }
    const int64_t end = stream_->tell();
    if (end < 0 || !stream_->seek(static_cast<int64_t>(archiveStart_ + writeOffset_), 0)) return false;
    if (!flushOutput(true)) return false;
    return stream_->seek(end, 0);
}

bool ZipArchive::writeDirectory()
{
    const int64_t position = stream_->tell();
    if (position < 0 || static_cast<uint64_t>(position) < archiveStart_) return false;
    const uint64_t d = static_cast<uint64_t>(position) - archiveStart_;
    const uint64_t n = entries_.size();
    std::string out;
    for (const ZipEntry& e : entries_) {
        append32(out, directoryHeaderSignature);
        append16(out, e.versionMadeBy);
        append16(out, e.versionNeeded);
        append16(out, e.flags);
        append16(out, e.method);
        append16(out, e.modificationTime);
        append16(out, e.modificationDate);
        append32(out, e.crc32);
        append32(out, e.compressedSize);
        append32(out, e.uncompressedSize);
        append16(out, static_cast<uint16_t>(e.name.size()));
        append16(out, static_cast<uint16_t>(e.extra.size()));
        append16(out, static_cast<uint16_t>(e.comment.size()));
        append16(out, e.diskNumberStart);
        append16(out, e.internalAttributes);
        append32(out, e.externalAttributes);
        append32(out, e.localHeaderOffset);
        out += e.name;
        out += e.extra;
        out += e.comment;
    }
    const uint64_t s = out.size();
    if (needsZip64(d) || needsZip64(s) || n >= 0xFFFF) {
        append32(out, zip64EndRecordSignature);
        append64(out, 44);
        append16(out, 45);
        append16(out, 45);
        append32(out, 0);
        append32(out, 0);
        append64(out, n);
        append64(out, n);
        append64(out, s);
        append64(out, d);
        append32(out, zip64LocatorSignature);
        append32(out, 0);
        append64(out, d + s);
        append32(out, 1);
    }
    append32(out, endRecordSignature);
    append16(out, 0);
    append16(out, 0);
    append16(out, static_cast<uint16_t>(std::min<uint64_t>(n, 0xFFFF)));
    append16(out, static_cast<uint16_t>(std::min<uint64_t>(n, 0xFFFF)));
    append32(out, static_cast<uint32_t>(std::min<uint64_t>(s, noValue32)));
    append32(out, static_cast<uint32_t>(std::min<uint64_t>(d, noValue32)));
    append16(out, static_cast<uint16_t>(comment_.size()));
    out += comment_;
    return stream_->write(out.data(), out.size()) == out.size();
}

} // namespace omb
