#include "base/url_reader.h"

#include <atomic>

#include "base/geom/utf8.h"

namespace omb {
namespace {
std::atomic<DownloadManager*> gUrlReader{nullptr};
} // namespace

bool isHttpUrl(const std::string& text) { return text.starts_with("http://") || text.starts_with("https://"); }

void installUrlReader(DownloadManager* reader) { gUrlReader.store(reader); }

DownloadManager* utf8::installedUrlReader() { return gUrlReader.load(); }

} // namespace omb
