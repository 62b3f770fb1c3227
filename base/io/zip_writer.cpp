#include "base/io/zip_writer.h"

#include "base/errors.h"
#include "base/failure.h"
#include "base/io/zip_archive.h"
#include "base/text.h"

#include <system_error>

namespace omb {

namespace {

constexpr size_t putAreaSize = 65536;

[[noreturn]] void raise(const std::string& message)
{
    throw file_io_error(message, std::error_code(0, std::system_category()));
}

} // namespace

ZipWriter::Buffer::Buffer(ZipArchive* archive) : archive_(archive), data_(putAreaSize + 1) {}

bool ZipWriter::Buffer::openEntry(const std::string& name, int method, int level)
{
    if (!archive_) return false;
    if (entryOpen_ && !closeEntry()) return false;
    if (!archive_->openEntryForWriting(name.c_str(), level != 0 ? method : 0, level)) return false;
    entryOpen_ = true;
    written_ = 0;
    setp(data_.data(), data_.data() + putAreaSize);
    return true;
}

bool ZipWriter::Buffer::handOver()
{
    const auto n = static_cast<uint64_t>(pptr() - pbase());
    if (n == 0) return true;
    const uint64_t taken = archive_->write(pbase(), n);
    written_ += static_cast<std::streamoff>(n);
    setp(data_.data(), data_.data() + putAreaSize);
    return taken == n;
}

bool ZipWriter::Buffer::closeEntry()
{
    if (!entryOpen_) return true;
    if (!handOver()) return false;
    entryOpen_ = false;
    setp(nullptr, nullptr);
    return archive_->closeEntry();
}

ZipWriter::Buffer::int_type ZipWriter::Buffer::overflow(int_type c)
{
    if (traits_type::eq_int_type(c, traits_type::eof()) || !archive_ || !entryOpen_) return traits_type::eof();
    // The put area leaves one byte free behind it for this character.
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return handOver() ? c : traits_type::eof();
}

int ZipWriter::Buffer::sync()
{
    if (!entryOpen_) return 0;
    return handOver() ? 0 : -1;
}

ZipWriter::Buffer::pos_type ZipWriter::Buffer::seekoff(off_type offset, std::ios_base::seekdir direction,
                                                       std::ios_base::openmode which)
{
    if (offset == 0 && direction == std::ios_base::cur && (which & std::ios_base::out))
        return written_ + static_cast<std::streamoff>(pptr() - pbase());
    return std::streambuf::seekoff(offset, direction, which);
}

ZipWriter::ZipWriter() : std::ostream(nullptr), archive_(std::make_unique<ZipArchive>()), buffer_(archive_.get())
{
    rdbuf(&buffer_);
}

ZipWriter::~ZipWriter()
{
    try {
        close();
    } catch (const std::exception& e) {
        printError(e);
    }
}

void ZipWriter::create(const std::string& path)
{
    close();
    if (!archive_->create(path)) raise("Can't create archive: " + path);
    archivePath_ = path;
    clear();
}

void ZipWriter::create(std::ostream& out)
{
    close();
    if (!archive_->create(out)) raise("Can't create archive");
    clear();
}

void ZipWriter::setHoldEntriesInMemory(bool on) { archive_->bufferWholeEntries(on); }

ZipWriter& ZipWriter::openFile(const std::string& name, bool compress)
{
    currentName_ = name;
    const int level = compress ? compressionLevel_ : 0;
    const int method = level != 0 ? compressionMethod_ : 0;
    if (!buffer_.openEntry(name, method, level)) {
        setstate(std::ios::failbit);
        std::string message = "Can't create file: " + name;
        if (!archivePath_.empty()) message += " in " + archivePath_;
        raise(message);
    }
    return *this;
}

void ZipWriter::closeFile()
{
    if (!buffer_.closeEntry()) setstate(std::ios::failbit);
}

void ZipWriter::raisePackError() const
{
    std::string message = "Can't pack file";
    if (!currentName_.empty()) message += ": " + currentName_;
    if (!archivePath_.empty()) message += " in " + archivePath_;
    raise(message);
}

void ZipWriter::writeData(const std::string& data)
{
    if (good()) {
        write(data.data(), static_cast<std::streamsize>(data.size()));
        if (good()) return;
    }
    raisePackError();
}

void ZipWriter::writeFile(const std::string& name, const std::string& data, bool compress)
{
    openFile(name, compress);
    if (good()) {
        write(data.data(), static_cast<std::streamsize>(data.size()));
        if (good()) {
            closeFile();
            return;
        }
    }
    raisePackError();
}

void ZipWriter::close()
{
    if (!archive_->isOpen()) return;
    if (!buffer_.closeEntry()) setstate(std::ios::failbit);
    const bool closed = archive_->close();
    const bool ok = closed && !fail() && !bad();
    index_ = buildIndex(true);
    if (!ok) raise(archivePath_.empty() ? "Can't close archive" : "Can't close archive: " + archivePath_);
}

void ZipWriter::findFile(const std::string& name, uint64_t& size, uint64_t& position) const
{
    const auto it = index_.find(toLower(name));
    if (it == index_.end()) {
        std::string message = "Can't find file: " + name;
        if (!archivePath_.empty()) message += " in " + archivePath_;
        raise(message);
    }
    size = it->second.size;
    position = it->second.position;
}

ZipIndex ZipWriter::buildIndex(bool lower) const { return buildZipIndex(*archive_, lower, false); }

void ZipWriter::refreshIndex() { index_ = buildIndex(true); }

} // namespace omb
