#include "document/document_io.h"

#include "document/xml/document_archives.h"

#include <mutex>
#include <stdexcept>

namespace omb {

namespace {

std::mutex& ioMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<DocumentIO>& installed()
{
    static std::shared_ptr<DocumentIO> io;
    return io;
}

} // namespace

void setDocumentIO(std::shared_ptr<DocumentIO> io)
{
    std::lock_guard<std::mutex> lock(ioMutex());
    installed() = std::move(io);
}

std::shared_ptr<DocumentIO> documentIO()
{
    std::lock_guard<std::mutex> lock(ioMutex());
    if (!installed()) return documentXmlIO();
    return installed();
}

} // namespace omb
