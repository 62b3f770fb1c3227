#pragma once
// The zip archive engine: reads and writes zip containers (stored, deflate,
// bzip2 and Zstandard entries, zip64) through a ZipStream. Entries are
// addressed by their index in the directory or by the offset of their local
// header. Failures print one line "Error: ..." on standard error and give
// false or 0; only the file back ends raise (file_io_error).

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "base/io/zip_stream.h"

namespace omb {

// One central directory header as stored. The 32-bit size and offset fields
// hold 0xFFFFFFFF when the value is in the zip64 block of the extra field.
struct ZipEntry {
    uint16_t versionMadeBy = 0;
    uint16_t versionNeeded = 0;
    uint16_t flags = 0;
    uint16_t method = 0;
    uint16_t modificationTime = 0;
    uint16_t modificationDate = 0;
    uint32_t crc32 = 0;
    uint32_t compressedSize = 0;
    uint32_t uncompressedSize = 0;
    uint16_t diskNumberStart = 0;
    uint16_t internalAttributes = 0;
    uint32_t externalAttributes = 0;
    uint32_t localHeaderOffset = 0;
    std::string name;
    std::string extra;
    std::string comment;
};

struct ZipEntryInfo {
    uint64_t compressedSize = 0;
    uint64_t uncompressedSize = 0;
    // The local header's position in the file: archive start + recorded offset.
    uint64_t position = 0;
    std::string name;
    std::string comment;
};

// How far the entry open for reading got.
enum class ZipReadState {
    Reading,     // bytes remain to be read
    Complete,    // read to its end with the recorded CRC-32
    CrcMismatch, // read to its end, but the CRC-32 differs
    Failed,      // a read or decompression failure, or the data ended early
};

class ZipArchive {
public:
    static constexpr int methodStored = 0;
    static constexpr int methodDeflate = 8;
    static constexpr int methodBzip2 = 12;
    static constexpr int methodZstd = 93;

    ZipArchive();
    // As close(), but never raises; a failed directory write is printed.
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // Opens an archive for reading; with readDirectory, reads the directory
    // (false, printed, when that fails). Without it, entries open only by
    // offset, measured from the stream's position at the time of opening.
    // The path form raises "Can't open file" when the file cannot be opened.
    bool openRead(const std::string& path, bool readDirectory);
    bool openRead(std::istream& in, bool readDirectory);
    bool openRead(std::unique_ptr<ZipStream> stream, bool readDirectory);

    // Starts a new archive at the stream's position. The path form creates
    // or truncates the file and raises "Can't create file" on failure.
    bool create(const std::string& path);
    bool create(std::ostream& out);
    bool create(std::unique_ptr<ZipStream> stream);

    // Closes an open entry, writes the directory of a created archive and
    // closes the stream. The entry list stays until the next open.
    bool close();
    bool isOpen() const { return stream_ != nullptr; }

    // The directory read, or the entries finished so far when writing.
    uint64_t entryCount() const { return entries_.size(); }
    bool entryInfo(uint64_t index, ZipEntryInfo& info) const;

    bool openEntry(uint64_t index);
    bool openEntryAt(uint64_t offset);
    const std::string& currentEntryName() const;
    // Up to `size` uncompressed bytes of the open entry (at most 4 GiB - 1);
    // 0 at its end, on failure and without an open entry.
    uint32_t read(void* buffer, uint64_t size);
    ZipReadState readState() const { return readState_; }
    // Reading: false only when the entry was read to its end and its CRC-32
    // differs. Writing: finishes the entry. False when no entry is open.
    bool closeEntry();

    // Starts an entry of method 0, 8, 12 or 93; a null name is stored as "-".
    bool openEntryForWriting(const char* name, int method, int level);
    // The count when all bytes were taken, else 0.
    uint64_t write(const void* bytes, uint64_t count);
    // Keeps each entry's compressed data in memory until the entry is closed,
    // so that its local header is written once, without seeking back.
    void bufferWholeEntries(bool on) { bufferWholeEntries_ = on; }

private:
    struct Codecs;

    void discard();
    void releaseDecoder();
    void releaseEncoder();
    bool readDirectory();
    bool startEntryData(uint64_t headerPosition, uint16_t flags, uint16_t method, uint32_t crc, uint64_t compressed,
                        uint64_t uncompressed, uint64_t dataOffset, const std::string& name);
    uint32_t failRead(const char* message);
    bool closeReadEntry();
    bool closeWriteEntry();
    bool compress(const uint8_t* data, uint64_t count, bool finish);
    bool compressDeflateBatch(bool finish);
    bool appendOutput(const uint8_t* data, uint64_t count);
    bool flushOutput(bool forced);
    bool writeLocalHeader();
    bool writeDirectory();

    std::unique_ptr<ZipStream> stream_;
    std::vector<ZipEntry> entries_;
    uint64_t archiveStart_ = 0;
    bool modified_ = false;
    const uint64_t bufferLimit_ = 10 * 1024 * 1024;
    bool bufferWholeEntries_ = false;
    std::unique_ptr<Codecs> codecs_;

    // Reading.
    std::vector<uint8_t> input_;
    uint32_t inputPosition_ = 0;
    uint32_t inputFill_ = 0;
    uint32_t readCrc_ = 0;
    uint32_t expectedCrc_ = 0;
    uint64_t compressedLeft_ = 0;
    uint64_t uncompressedLeft_ = 0;
    int readMethod_ = 0;
    std::string readName_;
    bool readOpen_ = false;
    ZipReadState readState_ = ZipReadState::Reading;

    // Writing.
    int level_ = 0;
    std::vector<uint8_t> accumulation_;
    uint64_t prefixLength_ = 0;
    std::vector<uint8_t> output_;
    uint32_t outputFill_ = 0;
    bool dataWritten_ = false;
    ZipEntry writeEntry_;
    int writeMethod_ = 0;
    uint32_t writeCrc_ = 0;
    uint64_t writeCompressed_ = 0;
    uint64_t writeUncompressed_ = 0;
    uint64_t writeOffset_ = 0;
    bool writeOpen_ = false;

    std::string comment_;
};

// Positions a plain stream at the data of the stored entry whose local header
// lies at `position`, checking the header and the uncompressed size.
bool seekStoredEntry(std::istream& in, uint64_t position, uint64_t expectedSize);

} // namespace omb
