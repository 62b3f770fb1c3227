#pragma once
// Web locations and the process-wide URL reader.
//
// The network layer lies above base; this small interface lives here so that
// the few operations whose job is to open a location (an input stream's
// openLocation, readTextLocation) can fetch web URLs without linking upward.
// The application installs its downloader at start-up; nothing is installed
// otherwise, and plain file reads never consult it.

#include <string>

namespace omb {

// Fetches a resource over the network.
class DownloadManager {
public:
    virtual ~DownloadManager() = default;
    // The body of the response for the URL; how a failed transfer is
    // reported is the implementation's own.
    virtual std::string download(const std::string& url) = 0;
};

// True when the text begins with "http://" or "https://" (case-sensitive).
bool isHttpUrl(const std::string& text);

// Sets the process-wide URL reader (not owned; null removes it), read back
// by utf8::installedUrlReader().
void installUrlReader(DownloadManager* reader);

} // namespace omb
