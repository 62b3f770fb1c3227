#pragma once
// An input stream over the entries of a zip archive, one entry at a time.
// Entries are found by name, case-insensitively for ASCII letters and with
// '\' read as '/' (an entry whose name matches exactly wins over one that
// differs only by case), or directly at a stored local header position.

#include <cstdint>
#include <istream>
#include <memory>
#include <streambuf>
#include <string>
#include <vector>

#include "base/io/zip_index.h"

namespace omb {

class ZipArchive;

// Failures raise file_io_error. A decompression error, data that end before
// the entry's size, or a CRC-32 that differs once the entry was read to its
// end, fail the stream (badbit, or the exception when its mask asks for it)
// with "Can't unpack file: <entry> in <archive>" instead of ending it early.
class ZipReader : public std::istream {
public:
    ZipReader();
    // Closes the archive; a failure is printed, not raised.
    ~ZipReader() override;

    // Opens an archive; with readDirectory false the index stays empty and
    // entries open only through openAt. Reopening the open path does nothing.
    // Raises "Can't open file: ..." of the file, or "Can't open archive: <path>".
    void open(const std::string& path, bool readDirectory = true);
    // The same over a caller's stream (not owned): "Can't open archive".
    void open(std::istream& in, bool readDirectory = true);
    // Raises "Can't close archive[: <path>]".
    void close();

    bool hasFile(const std::string& name) const;
    // Raises "Can't find file: <name>[ in <archive>]".
    void findFile(const std::string& name, uint64_t& size, uint64_t& position) const;
    uint64_t fileSize(const std::string& name) const;
    uint64_t filePosition(const std::string& name) const;

    // Positions the stream at the start of the named entry; raises "Can't
    // find file: ..." or "Can't open file: <name>[ in <archive>]".
    ZipReader& openFile(const std::string& name);
    // The entry whose local header lies at `position` (as findFile gives it);
    // raises "Can't open file: @<position>[ in <archive>]".
    ZipReader& openAt(uint64_t position);
    // Sets failbit when no entry was open or its CRC-32 differs.
    void closeFile();
    // Exactly `count` bytes of the open entry; raises "Can't unpack file[:
    // <name>][ in <archive>]" when they cannot be read.
    void readBytes(std::string& out, uint64_t count);
    // The whole named entry; the entry stays open.
    void readFile(const std::string& name, std::string& out);

    std::vector<std::string> fileNames() const;
    uint64_t totalSize() const;
    std::string currentFileName() const { return currentName_; }

    class Buffer : public std::streambuf {
    public:
        Buffer(ZipArchive* archive, const std::string* archivePath);
        bool openEntry(uint64_t number);
        bool openEntryAt(uint64_t position);
        bool closeEntry();
        bool entryOpen() const { return entryOpen_; }
        std::string currentEntryName() const;
        void setArchive(ZipArchive* archive) { archive_ = archive; }

    protected:
        int_type underflow() override;

    private:
        void emptyGetArea();

        ZipArchive* archive_;
        const std::string* archivePath_;
        static constexpr size_t putBack_ = 8;
        std::vector<char> data_;
        bool entryOpen_ = false;
    };

private:
    std::string withArchive(std::string message) const;
    void buildIndexes();
    // The record of a name: its exact match, else its case-insensitive one; null when none.
    const ZipIndexRecord* lookup(const std::string& name) const;

    ZipIndex index_;
    ZipIndex exactIndex_; // the same keys with their letters' case kept
    std::string currentName_;
    std::string archivePath_;
    std::unique_ptr<ZipArchive> archive_;
    Buffer buffer_;
};

} // namespace omb
