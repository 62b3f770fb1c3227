#include "base/io/zip_reader.h"

#include "base/errors.h"
#include "base/failure.h"
#include "base/io/zip_archive.h"
#include "base/text.h"

#include <cstring>
#include <system_error>

namespace omb {

namespace {

[[noreturn]] void raise(const std::string& message)
{
    throw file_io_error(message, std::error_code(0, std::system_category()));
}

} // namespace

ZipReader::Buffer::Buffer(ZipArchive* archive, const std::string* archivePath)
    : archive_(archive), archivePath_(archivePath), data_(65536 + putBack_)
{
    emptyGetArea();
}

void ZipReader::Buffer::emptyGetArea()
{
    char* end = data_.data() + data_.size();
    setg(end, end, end);
}

bool ZipReader::Buffer::openEntry(uint64_t number)
{
    if (!archive_) return false;
    if (entryOpen_) closeEntry();
    entryOpen_ = archive_->openEntry(number);
    return entryOpen_;
}

bool ZipReader::Buffer::openEntryAt(uint64_t position)
{
    if (!archive_) return false;
    if (entryOpen_) closeEntry();
    entryOpen_ = archive_->openEntryAt(position);
    return entryOpen_;
}

bool ZipReader::Buffer::closeEntry()
{
    if (!entryOpen_) return false;
    emptyGetArea();
    entryOpen_ = false;
    return archive_->closeEntry();
}

std::string ZipReader::Buffer::currentEntryName() const { return archive_ ? archive_->currentEntryName() : ""; }

ZipReader::Buffer::int_type ZipReader::Buffer::underflow()
{
    if (!archive_) return traits_type::eof();
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    char* base = data_.data();
    char* destination = base;
    if (eback() == base) {
        // Keep the last bytes before the read position for putting back.
        const size_t keep = std::min<size_t>(putBack_, static_cast<size_t>(gptr() - base));
        std::memmove(base, gptr() - keep, keep);
        destination = base + keep;
    }
    const uint32_t n = archive_->read(destination, static_cast<uint64_t>(data_.data() + data_.size() - destination));
    const ZipReadState state = archive_->readState();
    if (entryOpen_ && (state == ZipReadState::Failed || state == ZipReadState::CrcMismatch)) {
        setg(base, destination, destination);
        std::string message = "Can't unpack file: " + archive_->currentEntryName();
        if (archivePath_ && !archivePath_->empty()) message += " in " + *archivePath_;
        raise(message);
    }
    if (n == 0) return traits_type::eof();
    setg(base, destination, destination + n);
    return traits_type::to_int_type(*destination);
}

ZipReader::ZipReader()
    : std::istream(nullptr), archive_(std::make_unique<ZipArchive>()), buffer_(archive_.get(), &archivePath_)
{
    rdbuf(&buffer_);
}

ZipReader::~ZipReader()
{
    try {
        close();
    } catch (const std::exception& e) {
        printError(e);
    }
}

std::string ZipReader::withArchive(std::string message) const
{
    if (!archivePath_.empty()) message += " in " + archivePath_;
    return message;
}

void ZipReader::open(const std::string& path, bool readDirectory)
{
    if (archive_->isOpen() && archivePath_ == path) return;
    close();
    index_.clear();
    exactIndex_.clear();
    if (!archive_->openRead(path, readDirectory)) raise("Can't open archive: " + path);
    buildIndexes();
    archivePath_ = path;
}

void ZipReader::open(std::istream& in, bool readDirectory)
{
    close();
    index_.clear();
    exactIndex_.clear();
    if (!archive_->openRead(in, readDirectory)) raise("Can't open archive");
    buildIndexes();
}

void ZipReader::buildIndexes()
{
    index_ = buildZipIndex(*archive_, true, true);
    exactIndex_ = buildZipIndex(*archive_, false, true);
}

const ZipIndexRecord* ZipReader::lookup(const std::string& name) const
{
    auto it = exactIndex_.find(name);
    if (it != exactIndex_.end()) return &it->second;
    it = index_.find(toLower(name));
    return it == index_.end() ? nullptr : &it->second;
}

void ZipReader::close()
{
    if (!archive_->isOpen()) return;
    const std::string path = std::move(archivePath_);
    archivePath_.clear();
    if (!buffer_.entryOpen() || !buffer_.closeEntry()) setstate(std::ios::failbit);
    if (!archive_->close()) raise(path.empty() ? "Can't close archive" : "Can't close archive: " + path);
}

bool ZipReader::hasFile(const std::string& name) const { return lookup(name) != nullptr; }

void ZipReader::findFile(const std::string& name, uint64_t& size, uint64_t& position) const
{
    const ZipIndexRecord* record = lookup(name);
    if (!record) raise(withArchive("Can't find file: " + name));
    size = record->size;
    position = record->position;
}

uint64_t ZipReader::fileSize(const std::string& name) const
{
    uint64_t size, position;
    findFile(name, size, position);
    return size;
}

uint64_t ZipReader::filePosition(const std::string& name) const
{
    uint64_t size, position;
    findFile(name, size, position);
    return position;
}

ZipReader& ZipReader::openFile(const std::string& name)
{
    currentName_ = name;
    clear();
    const ZipIndexRecord* record = lookup(name);
    if (!record) {
        setstate(std::ios::failbit);
        raise(withArchive("Can't find file: " + name));
    }
    if (!buffer_.openEntry(record->number)) {
        setstate(std::ios::failbit);
        raise(withArchive("Can't open file: " + name));
    }
    return *this;
}

ZipReader& ZipReader::openAt(uint64_t position)
{
    currentName_.clear();
    clear();
    if (!buffer_.openEntryAt(position)) {
        setstate(std::ios::failbit);
        raise(withArchive("Can't open file: @" + std::to_string(position)));
    }
    currentName_ = buffer_.currentEntryName();
    return *this;
}

void ZipReader::closeFile()
{
    if (!buffer_.closeEntry()) setstate(std::ios::failbit);
}

void ZipReader::readBytes(std::string& out, uint64_t count)
{
    if (count == 0) {
        out.clear();
        return;
    }
    std::string block(count, '\0');
    read(block.data(), static_cast<std::streamsize>(count));
    if (fail() || bad()) {
        std::string message = "Can't unpack file";
        if (!currentName_.empty()) message += ": " + currentName_;
        raise(withArchive(message));
    }
    out = std::move(block);
}

void ZipReader::readFile(const std::string& name, std::string& out)
{
    uint64_t size, position;
    findFile(name, size, position);
    openFile(name);
    readBytes(out, size);
}

std::vector<std::string> ZipReader::fileNames() const
{
    std::vector<std::string> names;
    names.reserve(index_.size());
    for (const auto& [key, record] : index_) names.push_back(key);
    return names;
}

uint64_t ZipReader::totalSize() const
{
    uint64_t total = 0;
    for (const auto& [key, record] : index_) total += record.size;
    return total;
}

} // namespace omb
