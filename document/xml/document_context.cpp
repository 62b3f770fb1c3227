#include "document/xml/document_context.h"

#include <algorithm>
#include <atomic>
#include <iostream>
#include <mutex>
#include <stdexcept>

#include "base/text.h"
#include "document/asset_base.h"
#include "document/camera_base.h"
#include "document/chunk.h"

namespace omb {

namespace {

// Reads the leading decimal integer (optional sign) of a piece; false when
// the piece does not begin with one.
bool leadingInt(const std::string& piece, int32_t& out)
{
    size_t i = 0;
    while (i < piece.size() && (piece[i] == ' ' || piece[i] == '\t')) ++i;
    bool negative = false;
    if (i < piece.size() && (piece[i] == '+' || piece[i] == '-')) negative = piece[i++] == '-';
    if (i >= piece.size() || piece[i] < '0' || piece[i] > '9') return false;
    int64_t value = 0;
    for (; i < piece.size() && piece[i] >= '0' && piece[i] <= '9'; ++i) {
        value = value * 10 + (piece[i] - '0');
        if (value > INT32_MAX) value = INT32_MAX;
    }
    out = static_cast<int32_t>(negative ? -value : value);
    return true;
}

std::mutex& supportedMutex()
{
    static std::mutex m;
    return m;
}

DocumentVersion& supported()
{
    static DocumentVersion v{2, 3, 2};
    return v;
}

} // namespace

DocumentVersion DocumentVersion::parse(const std::string& text)
{
    DocumentVersion v;
    if (text.empty()) return v;
    const std::vector<std::string> pieces = splitString(text, ".", true);
    int32_t* parts[4] = {&v.major, &v.minor, &v.patch, &v.build};
    for (size_t i = 0; i < pieces.size() && i < 4; ++i) {
        int32_t value = 0;
        if (!leadingInt(pieces[i], value)) {
            if (i == 0) return DocumentVersion();
            value = 0;
        }
        *parts[i] = value;
    }
    return v;
}

std::string DocumentVersion::text() const
{
    std::string out;
    const int32_t parts[3] = {major, minor, patch};
    for (int i = 0; i < 3 && parts[i] >= 0; ++i) {
        if (i) out += '.';
        out += std::to_string(parts[i]);
    }
    return out;
}

void DocumentWriteContext::requireVersion(const DocumentVersion& version)
{
    if (!requiredVersion.isValid() || version > requiredVersion) requiredVersion = version;
}

void DocumentWriteContext::resolveCameraLinks(Chunk& chunk)
{
    for (const auto& [cameraKey, target] : pendingCameraLinks) {
        const auto camera = chunk.camera(cameraKey);
        if (!camera) continue;
        if (const auto asset = chunk.asset(target.first, target.second)) camera->setScanAsset(asset);
    }
    pendingCameraLinks.clear();
}

DocumentVersion supportedDocumentVersion()
{
    std::lock_guard lock(supportedMutex());
    return supported();
}

void setSupportedDocumentVersion(const DocumentVersion& version)
{
    std::lock_guard lock(supportedMutex());
    // The program must open every document that it writes itself.
    supported() = std::max(version, kHighestWrittenDocumentVersion);
}

void checkProjectVersion(const std::string& version)
{
    checkProjectVersion(DocumentVersion::parse(version));
}

void checkProjectVersion(const DocumentVersion& version)
{
    checkProjectVersion(version, supportedDocumentVersion());
}

void checkProjectVersion(const DocumentVersion& version, const DocumentVersion& maximum)
{
    if (version.major < 0) return;
    if (version <= maximum) return;
    std::cout << "Software version " << version.text() << " or later is required to open this file." << std::endl;
    throw std::runtime_error("Unsupported project version");
}

void checkDocumentVersion(const DocumentVersion& version)
{
    checkProjectVersion(version, DocumentVersion{2, 3, 2});
}

} // namespace omb
