#pragma once
// An output stream that writes a zip archive, one entry at a time. After the
// archive is closed its index tells where each entry lies, so that readers
// can open entries directly at their position (ZipReader::openAt).

#include <cstdint>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "base/io/zip_index.h"

namespace omb {

class ZipArchive;

// Failures raise file_io_error.
class ZipWriter : public std::ostream {
public:
    ZipWriter();
    // Closes the archive; a failure is printed, not raised.
    ~ZipWriter() override;

    // Closes the previous archive, then creates one. Raises the file's "Can't
    // create file: ..." or "Can't create archive: <path>".
    void create(const std::string& path);
    // The same over a caller's stream (not owned), at its current position.
    void create(std::ostream& out);

    // Method (0 stored, 8 deflate, 12 bzip2, 93 Zstandard) and level of the
    // compressed entries opened afterwards; deflate at level 6 by default.
    void setCompressionMethod(int method) { compressionMethod_ = method; }
    void setCompressionLevel(int level) { compressionLevel_ = level; }
    // Keeps each entry's compressed data in memory until the entry is closed.
    void setHoldEntriesInMemory(bool on);

    // Starts an entry, closing the previous one; stored when `compress` is
    // false or the level is 0. Raises "Can't create file: <name>[ in <archive>]".
    ZipWriter& openFile(const std::string& name, bool compress);
    // Sets failbit when the entry cannot be finished.
    void closeFile();
    // Raises "Can't pack file[: <name>][ in <archive>]".
    void writeData(const std::string& data);
    void writeFile(const std::string& name, const std::string& data, bool compress);
    // Finishes the archive and fills the index, also when the close fails,
    // which raises "Can't close archive[: <path>]". Nothing without an archive.
    void close();

    // From the index of the archive closed last; raises "Can't find file:
    // <name>[ in <archive>]".
    void findFile(const std::string& name, uint64_t& size, uint64_t& position) const;
    ZipIndex buildIndex(bool lower) const;
    void refreshIndex();

    class Buffer : public std::streambuf {
    public:
        explicit Buffer(ZipArchive* archive);
        bool openEntry(const std::string& name, int method, int level);
        bool closeEntry();
        bool entryOpen() const { return entryOpen_; }
        void setArchive(ZipArchive* archive) { archive_ = archive; }

    protected:
        int_type overflow(int_type c) override;
        int sync() override;
        // Only the position inside the entry (what tellp asks).
        pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode which) override;

    private:
        bool handOver();

        ZipArchive* archive_;
        std::vector<char> data_;
        bool entryOpen_ = false;
        std::streampos written_ = 0;
    };

private:
    [[noreturn]] void raisePackError() const;

    ZipIndex index_;
    int compressionMethod_ = 8;
    int compressionLevel_ = 6;
    std::string currentName_;
    std::string archivePath_;
    std::unique_ptr<ZipArchive> archive_;
    Buffer buffer_;
};

} // namespace omb
