// The zip engine: lifecycle, directory and entry reading.

#include "base/io/zip_archive.h"

#include "base/failure.h"
#include "base/geom/utf8.h"
#include "base/io/zip_archive_codecs.h"

#include <algorithm>
#include <istream>

namespace omb {

using namespace zipfmt;

namespace zipfmt {

bool parseZip64Extra(const std::string& extra, uint64_t* uncompressed, uint64_t* compressed, uint64_t* offset)
{
    uint64_t* values[3] = {uncompressed, compressed, offset};
    bool needed = false;
    for (uint64_t* v : values) needed = needed || (v && *v == noValue32);
    if (!needed) return true;
    if (extra.empty()) return false;
    const auto* p = reinterpret_cast<const uint8_t*>(extra.data());
    const size_t size = extra.size();
    size_t at = 0;
    while (at < size) {
        if (size - at < 4) return false;
        const uint16_t tag = get16(p + at);
        const size_t dataSize = get16(p + at + 2);
        at += 4;
        if (dataSize > size - at) return false;
        if (tag == 0x0001) {
            size_t used = 0;
            for (uint64_t* v : values) {
                if (!v || *v != noValue32) continue;
                if (dataSize - used < 8) return false;
                *v = get64(p + at + used);
                used += 8;
            }
        }
        at += dataSize;
    }
    return at == size;
}


namespace {

// Code points of the bytes 0x80 to 0xFF in code page 437.
constexpr uint16_t cp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC,
    0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2,
    0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310,
    0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C,
    0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF,
    0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2,
    0x25A0, 0x00A0};

} // namespace

// A stored name as UTF-8. Names flagged as UTF-8 and names that are valid
// UTF-8 anyway (as many writers store them without the flag) stay as they are;
// other names are code page 437, the format's default.
std::string entryNameText(const std::string& stored, uint16_t flags)
{
    if ((flags & utf8NameFlag) || utf8::sanitizeUtf8(stored) == stored) return stored;
    std::string out;
    out.reserve(stored.size() * 2);
    for (char c : stored) {
        const auto b = static_cast<unsigned char>(c);
        const uint16_t u = b < 0x80 ? b : cp437High[b - 0x80];
        if (u < 0x80) {
            out += static_cast<char>(u);
        } else if (u < 0x800) {
            out += static_cast<char>(0xC0 | (u >> 6));
            out += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (u >> 12));
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return out;
}

} // namespace zipfmt

namespace {

// Position of the last signature within the last 65,535 bytes, or -1.
int64_t findEndRecord(ZipStream& stream, uint32_t signature)
{
    if (!stream.seek(0, 2)) return -1;
    const int64_t size = stream.tell();
    if (size < 0) return -1;
    const int64_t limit = std::min<int64_t>(size, 65535);
    if (limit <= 4) return -1;
    std::vector<uint8_t> window(1028);
    int64_t back = 4;
    while (back < limit) {
        back = std::min<int64_t>(back + 1024, limit);
        const int64_t start = size - back;
        const size_t length = static_cast<size_t>(std::min<int64_t>(back, 1028));
        if (!stream.seek(start, 0) || stream.read(window.data(), length) != length) return -1;
        for (size_t i = length - 4 + 1; i-- > 0;) {
            if (get32(window.data() + i) == signature) return start + static_cast<int64_t>(i);
        }
    }
    return -1;
}

bool readExactly(ZipStream& stream, void* buffer, uint64_t size) { return stream.read(buffer, size) == size; }

// Reads the fixed part of the local file header at position; false, with the
// error printed, when it cannot be read or lacks the signature.
bool readLocalHeader(ZipStream& stream, uint64_t position, uint8_t (&h)[localHeaderSize])
{
    if (!stream.seek(static_cast<int64_t>(position), 0)) return false;
    if (!readExactly(stream, h, sizeof h)) {
        printErrorText("Can't read local file header");
        return false;
    }
    if (get32(h) != localHeaderSignature) {
        printErrorText("Bad local file header signature");
        return false;
    }
    return true;
}

// Where the central directory lies, from the zip64 end records.
struct DirectoryPlace {
    uint64_t count = 0;
    uint64_t size = 0;
    uint64_t offset = 0;
    uint64_t anchor = 0; // position of the zip64 end record
};

// Reads the zip64 locator before the end record and the record it points
// to. Failures are printed when `report` is set.
bool readZip64End(ZipStream& s, int64_t endPosition, bool report, DirectoryPlace& place)
{
    auto fail = [report](const char* message) {
        if (report) printErrorText(message);
        return false;
    };
    if (endPosition < static_cast<int64_t>(zip64LocatorSize)) return fail("Bad zip64 eocd offset");
    const int64_t locatorPosition = endPosition - static_cast<int64_t>(zip64LocatorSize);
    uint8_t locator[zip64LocatorSize];
    if (!s.seek(locatorPosition, 0) || !readExactly(s, locator, sizeof locator))
        return fail("Can't read zip64 eocd locator");
    if (get32(locator) != zip64LocatorSignature) return fail("Bad zip64 eocd locator signature");
    if (get32(locator + 4) != 0 || get32(locator + 16) > 1) return fail("Multipart archives not supported");
    // The locator counts from the start of the archive. When the archive lies
    // after other data (a prefix, or a stream at an offset), the record is
    // found where it normally stands: right before the locator.
    uint8_t record[zip64EndRecordSize];
    int64_t recordPosition = static_cast<int64_t>(get64(locator + 8));
    // (A record must end before the locator; nothing past it is read.)
    const bool readFirst = recordPosition >= 0 &&
                           recordPosition <= locatorPosition - static_cast<int64_t>(zip64EndRecordSize) &&
                           s.seek(recordPosition, 0) && readExactly(s, record, sizeof record);
    if (!readFirst || get32(record) != zip64EndRecordSignature) {
        const int64_t adjacent = locatorPosition - static_cast<int64_t>(zip64EndRecordSize);
        uint8_t other[zip64EndRecordSize];
        if (adjacent >= 0 && adjacent != recordPosition && s.seek(adjacent, 0) &&
            readExactly(s, other, sizeof other) && get32(other) == zip64EndRecordSignature) {
            std::copy(other, other + sizeof other, record);
            recordPosition = adjacent;
        } else {
            return fail(readFirst ? "Bad zip64 eocd record signature" : "Can't read zip64 eocd record");
        }
    }
    if (get32(record + 16) != 0 || get32(record + 20) != 0 || get64(record + 24) != get64(record + 32))
        return fail("Multipart archives not supported");
    place.count = get64(record + 32);
    place.size = get64(record + 40);
    place.offset = get64(record + 48);
    place.anchor = static_cast<uint64_t>(recordPosition);
    return true;
}

} // namespace

ZipArchive::ZipArchive() : codecs_(std::make_unique<Codecs>()) {}

ZipArchive::~ZipArchive()
{
    try {
        if (readOpen_) closeReadEntry();
        if (writeOpen_) closeWriteEntry();
        if (stream_ && modified_) {
            modified_ = false;
            if (!writeDirectory()) printErrorText("Can't write central directory");
        }
    } catch (...) {
    }
    releaseDecoder();
    releaseEncoder();
    try {
        if (stream_) stream_->close();
    } catch (...) {
    }
    stream_.reset();
}

void ZipArchive::discard()
{
    releaseDecoder();
    releaseEncoder();
    readOpen_ = false;
    writeOpen_ = false;
    readName_.clear();
    stream_.reset();
    modified_ = false;
    entries_.clear();
    comment_.clear();
}

bool ZipArchive::openRead(const std::string& path, bool readDirectory)
{
    auto stream = createZipStreamPosix(path, ZipStreamRead);
    return openRead(std::move(stream), readDirectory);
}

bool ZipArchive::openRead(std::istream& in, bool readDirectory) { return openRead(createZipStreamCpp(in), readDirectory); }

bool ZipArchive::openRead(std::unique_ptr<ZipStream> stream, bool readDirectory)
{
    discard();
    if (!stream) return false;
    stream_ = std::move(stream);
    const int64_t start = stream_->tell();
    archiveStart_ = start < 0 ? 0 : static_cast<uint64_t>(start);
    if (readDirectory && !this->readDirectory()) {
        stream_.reset();
        return false;
    }
    return true;
}

bool ZipArchive::close()
{
    if (!stream_) return true;
    if ((readOpen_ || writeOpen_) && !closeEntry()) return false;
    if (modified_) {
        modified_ = false;
        if (!writeDirectory()) {
            printErrorText("Can't write central directory");
            return false;
        }
    }
    std::unique_ptr<ZipStream> stream = std::move(stream_);
    stream->close();
    return true;
}

bool ZipArchive::readDirectory()
{
    ZipStream& s = *stream_;
    const int64_t endPosition = findEndRecord(s, endRecordSignature);
    if (endPosition < 0) {
        printErrorText("Can't locate zip directory");
        return false;
    }
    uint8_t end[endRecordSize];
    if (!s.seek(endPosition, 0) || !readExactly(s, end, sizeof end)) {
        printErrorText("Can't read eocd record");
        return false;
    }
    const uint16_t thisDisk = get16(end + 4), directoryDisk = get16(end + 6);
    const uint16_t entriesHere = get16(end + 8), entriesTotal = get16(end + 10);
    if (thisDisk != 0 || directoryDisk != 0 || entriesHere != entriesTotal) {
        printErrorText("Multipart archives not supported");
        return false;
    }
    if (const uint16_t commentLength = get16(end + 20)) {
        std::string comment(commentLength, '\0');
        if (readExactly(s, comment.data(), commentLength)) comment_ = std::move(comment);
    }
    uint64_t count = entriesTotal;
    uint64_t size = get32(end + 12);
    uint64_t offset = get32(end + 16);
    uint64_t anchor = static_cast<uint64_t>(endPosition);
    // Zip64 records are read when the end record says so, and also when a
    // writer put them there without need (Info-ZIP does, writing a pipe).
    const bool zip64 = count == 0xFFFF || size == noValue32 || offset == noValue32;
    DirectoryPlace place;
    if (readZip64End(s, endPosition, zip64, place)) {
        count = place.count;
        size = place.size;
        offset = place.offset;
        anchor = place.anchor;
    } else if (zip64) {
        return false;
    }
    if (offset > anchor || size > anchor - offset) {
        printErrorText("Bad central directory offset");
        return false;
    }
    archiveStart_ = anchor - offset - size;

    std::vector<uint8_t> directory(size);
    if (!s.seek(static_cast<int64_t>(archiveStart_ + offset), 0) || !readExactly(s, directory.data(), size)) {
        printErrorText("Can't read central directory");
        return false;
    }
    // Every header takes at least 46 bytes, which bounds a count read from a damaged record.
    entries_.reserve(std::min<uint64_t>(count, size / directoryHeaderSize));
    size_t at = 0;
    while (entries_.size() < count) {
        if (size - at < directoryHeaderSize) {
            printErrorText("Bad zip directory size");
            return false;
        }
        const uint8_t* h = directory.data() + at;
        if (get32(h) != directoryHeaderSignature) {
            printErrorText("Bad file header signature");
            return false;
        }
        const size_t nameLength = get16(h + 28), extraLength = get16(h + 30), commentLength = get16(h + 32);
        if (size - at - directoryHeaderSize < nameLength + extraLength + commentLength) {
            printErrorText("Bad zip directory size");
            return false;
        }
        ZipEntry e;
        e.versionMadeBy = get16(h + 4);
        e.versionNeeded = get16(h + 6);
        e.flags = get16(h + 8);
        e.method = get16(h + 10);
        e.modificationTime = get16(h + 12);
        e.modificationDate = get16(h + 14);
        e.crc32 = get32(h + 16);
        e.compressedSize = get32(h + 20);
        e.uncompressedSize = get32(h + 24);
        e.diskNumberStart = get16(h + 34);
        e.internalAttributes = get16(h + 36);
        e.externalAttributes = get32(h + 38);
        e.localHeaderOffset = get32(h + 42);
        const char* text = reinterpret_cast<const char*>(h + directoryHeaderSize);
        e.name.assign(text, nameLength);
        e.extra.assign(text + nameLength, extraLength);
        e.comment.assign(text + nameLength + extraLength, commentLength);
        entries_.push_back(std::move(e));
        at += directoryHeaderSize + nameLength + extraLength + commentLength;
    }
    return true;
}

bool ZipArchive::entryInfo(uint64_t index, ZipEntryInfo& info) const
{
    if (index >= entries_.size()) return false;
    const ZipEntry& e = entries_[index];
    uint64_t uncompressed = e.uncompressedSize, compressed = e.compressedSize, offset = e.localHeaderOffset;
    if (!parseZip64Extra(e.extra, &uncompressed, &compressed, &offset)) {
        printErrorText("Can't parse file header extra field");
        return false;
    }
    info.compressedSize = compressed;
    info.uncompressedSize = uncompressed;
    info.position = offset + archiveStart_;
    info.name = entryNameText(e.name, e.flags);
    info.comment = e.comment;
    return true;
}

bool ZipArchive::openEntry(uint64_t index)
{
    if (index >= entries_.size()) return false;
    if ((readOpen_ || writeOpen_) && !closeEntry()) return false;
    if (!stream_) return false;
    const ZipEntry& e = entries_[index];
    uint64_t uncompressed = e.uncompressedSize, compressed = e.compressedSize, offset = e.localHeaderOffset;
    if (!parseZip64Extra(e.extra, &uncompressed, &compressed, &offset)) {
        printErrorText("Can't parse file header extra field");
        return false;
    }
    const uint64_t position = archiveStart_ + offset;
    uint8_t h[localHeaderSize];
    if (!readLocalHeader(*stream_, position, h)) return false;
    const uint16_t flags = get16(h + 6);
    const bool descriptor = (flags & 8) != 0;
    const uint32_t localCompressed = get32(h + 18), localUncompressed = get32(h + 22);
    if (get16(h + 8) != e.method) {
        printErrorText("Compression method mismatch");
        return false;
    }
    if (!descriptor && get32(h + 14) != e.crc32) {
        printErrorText("CRC32 mismatch");
        return false;
    }
    if (!descriptor && localCompressed != noValue32 && localCompressed != e.compressedSize) {
        printErrorText("Compressed size mismatch");
        return false;
    }
    if (!descriptor && localUncompressed != noValue32 && localUncompressed != e.uncompressedSize) {
        printErrorText("Uncompressed size mismatch");
        return false;
    }
    if (get16(h + 26) != e.name.size()) {
        printErrorText("File name size mismatch");
        return false;
    }
    const uint64_t dataOffset = localHeaderSize + get16(h + 26) + get16(h + 28);
    return startEntryData(position, flags, e.method, e.crc32, compressed, uncompressed, dataOffset, e.name);
}

bool ZipArchive::openEntryAt(uint64_t offset)
{
    if ((readOpen_ || writeOpen_) && !closeEntry()) return false;
    if (!stream_) return false;
    const uint64_t position = archiveStart_ + offset;
    uint8_t h[localHeaderSize];
    if (!readLocalHeader(*stream_, position, h)) return false;
    const uint16_t flags = get16(h + 6);
    if (flags & 8) {
        printErrorText("Unsupported local file header flags");
        return false;
    }
    const uint16_t nameLength = get16(h + 26), extraLength = get16(h + 28);
    std::string name(nameLength, '\0');
    if (nameLength > 0 && !readExactly(*stream_, name.data(), nameLength)) {
        printErrorText("Can't read local file header file name");
        return false;
    }
    uint64_t compressed = get32(h + 18), uncompressed = get32(h + 22);
    if (compressed == noValue32 || uncompressed == noValue32) {
        std::string extra(extraLength, '\0');
        if (extraLength > 0 && !readExactly(*stream_, extra.data(), extraLength)) {
            printErrorText("Can't read local file header extra field");
            return false;
        }
        if (!parseZip64Extra(extra, &uncompressed, &compressed, nullptr)) {
            printErrorText("Can't parse local file header extra field");
            return false;
        }
    }
    return startEntryData(position, flags, get16(h + 8), get32(h + 14), compressed, uncompressed,
                          localHeaderSize + nameLength + extraLength, name);
}

bool ZipArchive::startEntryData(uint64_t headerPosition, uint16_t flags, uint16_t method, uint32_t crc,
                                uint64_t compressed, uint64_t uncompressed, uint64_t dataOffset,
                                const std::string& name)
{
    if (input_.empty() || input_.size() < compressed)
        input_.resize(std::max<uint64_t>(input_.size(),
                                         std::min<uint64_t>(bufferLimit_, std::max<uint64_t>(102400, compressed + compressed / 2))));
    inputPosition_ = inputFill_ = 0;
    readCrc_ = 0;
    expectedCrc_ = crc;
    compressedLeft_ = compressed;
    uncompressedLeft_ = uncompressed;
    readName_ = entryNameText(name, flags);
    if (!stream_->seek(static_cast<int64_t>(headerPosition + dataOffset), 0)) return false;
    if (flags & 1) {
        printErrorText("Can't open password protected archive");
        return false;
    }
    Codecs& c = *codecs_;
    switch (method) {
    case methodStored: break;
    case methodDeflate: {
        c.inflater = z_stream{};
        const int code = inflateInit2(&c.inflater, -15);
        if (code != Z_OK) {
            printErrorText("Can't initialize decompressor (inflate error " + std::to_string(code) + ")");
            return false;
        }
        c.inflaterReady = true;
        break;
    }
    case methodBzip2: {
        c.bzipDecoder = bz_stream{};
        const int code = BZ2_bzDecompressInit(&c.bzipDecoder, 0, 0);
        if (code != BZ_OK) {
            printErrorText("Can't initialize decompressor (bzip2 error " + std::to_string(code) + ")");
            return false;
        }
        c.bzipDecoderReady = true;
        break;
    }
    case methodZstd:
        c.zstdDecoder = ZSTD_createDCtx();
        if (!c.zstdDecoder) {
            printErrorText("Can't initialize decompressor (zstd error)");
            return false;
        }
        break;
    default: printErrorText("Unsupported compression method"); return false;
    }
    readMethod_ = method;
    readOpen_ = true;
    readState_ = ZipReadState::Reading;
    if (uncompressedLeft_ == 0)
        readState_ = readCrc_ == expectedCrc_ ? ZipReadState::Complete : ZipReadState::CrcMismatch;
    return true;
}

const std::string& ZipArchive::currentEntryName() const
{
    static const std::string none;
    return readOpen_ ? readName_ : none;
}

uint32_t ZipArchive::failRead(const char* message)
{
    if (message) printErrorText(message);
    readState_ = ZipReadState::Failed;
    return 0;
}

uint32_t ZipArchive::read(void* buffer, uint64_t size)
{
    if (!readOpen_ || readState_ == ZipReadState::Failed) return 0;
    uint64_t request = std::min<uint64_t>({size, uncompressedLeft_, 0xFFFFFFFFu});
    if (request == 0) return 0;
    Codecs& c = *codecs_;
    auto* out = static_cast<uint8_t*>(buffer);
    uint32_t count = 0;
    while (request > 0) {
        if (inputPosition_ >= inputFill_ && compressedLeft_ > 0) {
            const uint64_t want = std::min<uint64_t>(input_.size(), compressedLeft_);
            if (stream_->read(input_.data(), want) != want) return failRead(nullptr);
            inputPosition_ = 0;
            inputFill_ = static_cast<uint32_t>(want);
            compressedLeft_ -= want;
        }
        const uint32_t available = inputFill_ - inputPosition_;
        const uint8_t* in = input_.data() + inputPosition_;
        const uint32_t room = static_cast<uint32_t>(request);
        uint32_t consumed = 0, produced = 0;
        bool streamEnded = false;
        switch (readMethod_) {
        case methodStored:
            produced = consumed = std::min(room, available);
            std::copy(in, in + produced, out);
            break;
        case methodDeflate: {
            z_stream& z = c.inflater;
            z.next_in = const_cast<Bytef*>(in);
            z.avail_in = available;
            z.next_out = out;
            z.avail_out = room;
            z.msg = nullptr;
            int code = inflate(&z, Z_SYNC_FLUSH);
            if (code >= 0 && z.msg) code = Z_DATA_ERROR;
            consumed = available - z.avail_in;
            produced = room - z.avail_out;
            if (code == Z_STREAM_END)
                streamEnded = true;
            else if (code != Z_OK)
                return failRead(("Can't decompress data (inflate error " + std::to_string(code) + ")").c_str());
            break;
        }
        case methodBzip2: {
            bz_stream& b = c.bzipDecoder;
            b.next_in = reinterpret_cast<char*>(const_cast<uint8_t*>(in));
            b.avail_in = available;
            b.next_out = reinterpret_cast<char*>(out);
            b.avail_out = room;
            const int code = BZ2_bzDecompress(&b);
            consumed = available - b.avail_in;
            produced = room - b.avail_out;
            if (code == BZ_STREAM_END)
                streamEnded = true;
            else if (code != BZ_OK)
                return failRead(("Can't decompress data (bzip2 error " + std::to_string(code) + ")").c_str());
            break;
        }
        case methodZstd: {
            ZSTD_inBuffer zin{in, available, 0};
            ZSTD_outBuffer zout{out, room, 0};
            const size_t result = ZSTD_decompressStream(c.zstdDecoder, &zout, &zin);
            if (ZSTD_isError(result))
                return failRead(
                    (std::string("Can't decompress data (zstd error ") + ZSTD_getErrorName(result) + ")").c_str());
            consumed = static_cast<uint32_t>(zin.pos);
            produced = static_cast<uint32_t>(zout.pos);
            break;
        }
        default: return failRead(nullptr);
        }
        if (produced > 0) readCrc_ = static_cast<uint32_t>(crc32(readCrc_, out, produced));
        inputPosition_ += consumed;
        uncompressedLeft_ -= produced;
        request -= produced;
        out += produced;
        count += produced;
        // The data must not run out before the recorded size is reached; a
        // decoder that can make no more progress would otherwise be asked forever.
        if (streamEnded && uncompressedLeft_ > 0) return failRead("Can't decompress data (unexpected end of data)");
        if (produced == 0 && consumed == 0 && inputPosition_ >= inputFill_ && compressedLeft_ == 0)
            return failRead("Can't decompress data (unexpected end of data)");
        if (streamEnded) break;
    }
    if (uncompressedLeft_ == 0) {
        if (readCrc_ == expectedCrc_) {
            readState_ = ZipReadState::Complete;
        } else {
            printErrorText("CRC32 mismatch");
            readState_ = ZipReadState::CrcMismatch;
        }
    }
    return count;
}

void ZipArchive::releaseDecoder()
{
    Codecs& c = *codecs_;
    if (c.inflaterReady) inflateEnd(&c.inflater);
    c.inflaterReady = false;
    if (c.bzipDecoderReady) BZ2_bzDecompressEnd(&c.bzipDecoder);
    c.bzipDecoderReady = false;
    ZSTD_freeDCtx(c.zstdDecoder);
    c.zstdDecoder = nullptr;
}

bool ZipArchive::closeReadEntry()
{
    const bool ok = uncompressedLeft_ > 0 || readCrc_ == expectedCrc_;
    releaseDecoder();
    readOpen_ = false;
    return ok;
}

bool ZipArchive::closeEntry()
{
    if (readOpen_) return closeReadEntry();
    if (writeOpen_) return closeWriteEntry();
    return false;
}

bool seekStoredEntry(std::istream& in, uint64_t position, uint64_t expectedSize)
{
    in.seekg(static_cast<std::streamoff>(position));
    if (!in) return false;
    uint8_t h[localHeaderSize];
    if (!in.read(reinterpret_cast<char*>(h), sizeof h)) return false;
    const uint16_t nameLength = get16(h + 26), extraLength = get16(h + 28);
    std::string text(nameLength + extraLength, '\0');
    if (!text.empty() && !in.read(text.data(), static_cast<std::streamsize>(text.size()))) return false;
    uint64_t compressed = get32(h + 18), uncompressed = get32(h + 22);
    uint64_t resolvedCompressed = compressed, resolvedUncompressed = uncompressed;
    if (parseZip64Extra(text.substr(nameLength), &resolvedUncompressed, &resolvedCompressed, nullptr))
        uncompressed = resolvedUncompressed;
    if (get32(h) != localHeaderSignature) {
        printErrorText("Bad local file header signature");
        return false;
    }
    if (get16(h + 6) & 8) {
        printErrorText("Unsupported local file header flags");
        return false;
    }
    if (get16(h + 8) != 0) {
        printErrorText("Unsupported compression method");
        return false;
    }
    if (uncompressed != expectedSize) {
        printErrorText("Uncompressed size mismatch");
        return false;
    }
    in.seekg(static_cast<std::streamoff>(position + localHeaderSize + nameLength + extraLength));
    return in.good();
}

} // namespace omb
