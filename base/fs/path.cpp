#include "base/fs/path.h"

#include <cerrno>
#include <climits>
#include <iostream>
#include <system_error>
#include <unistd.h>

#include "base/failure.h"
#include "base/fs/path_grammar.h"
#include "base/geom/utf8.h"
#include "base/text.h"
#include "base/url_reader.h"

namespace omb {

namespace pathgrammar {

namespace {
bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
} // namespace

bool isDriveRoot(const std::string& p) { return p.size() >= 2 && isAsciiLetter(p[0]) && p[1] == ':'; }

size_t rootNameLength(const std::string& p)
{
    if (p.size() < 2) return 0;
    if (isDriveRoot(p)) return 2;
    if (p[0] != '/') return 0;
    const bool device = p.size() >= 4 && ((p[1] == '/' && (p[2] == '?' || p[2] == '.')) || (p[1] == '?' && p[2] == '?')) &&
                        p[3] == '/' && (p.size() == 4 || p[4] != '/');
    if (device) return 3;
    if (p[1] == '/' && p.size() > 2 && p[2] != '/') {
        const size_t end = p.find('/', 2);
        return end == std::string::npos ? p.size() : end;
    }
    return 0;
}

size_t rootDirectoryEnd(const std::string& p)
{
    size_t i = rootNameLength(p);
    while (i < p.size() && p[i] == '/') ++i;
    return i;
}

bool isAbsolute(const std::string& p)
{
    const size_t name = rootNameLength(p);
    const bool rootDirectory = rootDirectoryEnd(p) > name;
    if (name == 0 || isDriveRoot(p)) return rootDirectory;
    return true;
}

size_t fileNameStart(const std::string& p)
{
    const size_t root = rootNameLength(p);
    const size_t slash = p.find_last_of('/');
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    return std::max(start, root);
}

Elements split(const std::string& p)
{
    Elements e;
    const size_t nameEnd = rootNameLength(p);
    const size_t dirEnd = rootDirectoryEnd(p);
    e.rootName = p.substr(0, nameEnd);
    e.rootDirectory = dirEnd > nameEnd;
    size_t i = dirEnd;
    while (i < p.size()) {
        const size_t end = std::min(p.find('/', i), p.size());
        e.names.push_back(p.substr(i, end - i));
        i = end;
        while (i < p.size() && p[i] == '/') ++i;
        if (i == p.size() && end < p.size()) e.trailing = true;
    }
    return e;
}

std::string Elements::text() const
{
    std::string out = rootName;
    if (rootDirectory) out += '/';
    out += joinStrings(names, "/");
    if (trailing && !names.empty()) out += '/';
    return out;
}

std::string normal(const std::string& p)
{
    if (p.empty()) return {};
    Elements e = split(p);
    std::vector<std::string> names;
    bool trailing = e.trailing;
    for (size_t i = 0; i < e.names.size(); ++i) {
        const std::string& n = e.names[i];
        const bool last = i + 1 == e.names.size();
        if (n == ".") {
            if (last) trailing = true;
            continue;
        }
        if (n == ".." && !names.empty() && names.back() != "..") {
            names.pop_back();
            if (last) trailing = true;
            continue;
        }
        if (n == ".." && names.empty() && e.rootDirectory) {
            if (last) trailing = true;
            continue;
        }
        names.push_back(n);
    }
    if (!names.empty() && names.back() == "..") trailing = false;
    e.names = std::move(names);
    e.trailing = trailing;
    std::string out = e.text();
    return out.empty() ? "." : out;
}

} // namespace pathgrammar

namespace {

struct NameRange {
    size_t start, stemEnd, end; // [start, stemEnd) stem, [stemEnd, end) extension
};

NameRange nameRange(const std::string& p)
{
    NameRange r{};
    r.start = pathgrammar::fileNameStart(p);
    const size_t colon = p.find(':', r.start);
    r.end = colon == std::string::npos ? p.size() : colon;
    r.stemEnd = r.end;
    const size_t len = r.end - r.start;
    if (len <= 1) return r;
    if (p[r.end - 1] == '.') {
        if (!(len == 2 && p[r.start] == '.')) r.stemEnd = r.end - 1;
        return r;
    }
    for (size_t i = r.end - 2; i > r.start; --i) {
        if (p[i] == '.') {
            r.stemEnd = i;
            break;
        }
    }
    return r;
}

// Resolves "." and ".." of an absolute text like the platform's full-path
// function: a trailing separator stays, a trailing "." or ".." leaves none.
std::string fullPath(const std::string& absolute)
{
    pathgrammar::Elements e = pathgrammar::split(absolute);
    std::vector<std::string> names;
    for (const auto& n : e.names) {
        if (n == ".") continue;
        if (n == "..") {
            if (!names.empty()) names.pop_back();
            continue;
        }
        names.push_back(n);
    }
    const bool dotLast = !e.names.empty() && (e.names.back() == "." || e.names.back() == "..");
    e.trailing = e.trailing && !dotLast;
    e.names = std::move(names);
    return e.text();
}

} // namespace

std::string forwardSlashes(const std::string& text) { return replacedAll(text, "\\", "/"); }
std::filesystem::path utf8ToPath(const std::string& text) { return std::filesystem::path(forwardSlashes(text)); }
std::string pathToUtf8(const std::filesystem::path& path) { return forwardSlashes(path.string()); }
std::filesystem::path toSlashedPath(const std::filesystem::path& path) { return utf8ToPath(pathToUtf8(path)); }

std::string fileName(const std::string& path)
{
    const std::string p = forwardSlashes(path);
    return p.substr(pathgrammar::fileNameStart(p));
}

std::string fileStem(const std::string& path)
{
    const std::string p = forwardSlashes(path);
    const NameRange r = nameRange(p);
    return p.substr(r.start, r.stemEnd - r.start);
}

std::string fileExtension(const std::string& path)
{
    const std::string p = forwardSlashes(path);
    const NameRange r = nameRange(p);
    return p.substr(r.stemEnd, r.end - r.stemEnd);
}

std::string fileStemLower(const std::string& path) { return utf8::toLowerPath(fileStem(path)); }
std::string fileExtensionLower(const std::string& path) { return utf8::toLowerPath(fileExtension(path)); }
std::string lowerCasePath(const std::string& path) { return utf8::toLowerPath(path); }

std::string replaceExtension(const std::string& path, const std::string& extension)
{
    std::string p = forwardSlashes(path);
    const NameRange r = nameRange(p);
    p.erase(r.stemEnd, r.end - r.stemEnd);
    if (!extension.empty() && extension[0] != '.') p += '.';
    return p + extension;
}

std::string parentDirectory(const std::string& path)
{
    const std::string p = forwardSlashes(path);
    const size_t slash = p.rfind('/');
    return slash == std::string::npos ? std::string() : p.substr(0, slash);
}

std::string currentPath()
{
    std::error_code ec;
    const auto cwd = std::filesystem::current_path(ec);
    if (ec) throw std::filesystem::filesystem_error("current_path()", ec);
    return pathToUtf8(cwd);
}

std::string absolutePath(const std::string& location)
{
    if (isHttpUrl(location)) return location;
    if (location.empty()) return currentPath();
    std::string p = forwardSlashes(location);
    if (!pathgrammar::isAbsolute(p)) {
        std::string cwd = currentPath();
        if (!cwd.ends_with('/')) cwd += '/';
        p = cwd + p;
    }
    return fullPath(p);
}

std::string executablePath()
{
    char buffer[PATH_MAX + 1];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    if (n <= 0) throwAssertion(int64_t(4532465147839), 818, uint32_t(errno));
    if (n >= PATH_MAX)
        throwAssertion(int64_t(45386792147839), 819, uint32_t(n), int32_t(PATH_MAX), std::string(buffer, PATH_MAX));
    return absolutePath(std::string(buffer, size_t(n)));
}

std::string executablePathOrEmpty()
{
    try {
        return executablePath();
    } catch (const std::exception& e) {
        std::cerr << "executable path unknown: " << e.what() << std::endl;
    } catch (...) {
        std::cerr << "executable path unknown" << std::endl;
    }
    return {};
}

bool isRelativePath(const std::string& path) { return !pathgrammar::isAbsolute(forwardSlashes(path)); }
bool isRelativeLocation(const std::string& location) { return !isHttpUrl(location) && isRelativePath(location); }
bool isAbsoluteLocation(const std::string& location) { return !isRelativeLocation(location); }

std::string pathToFileUrl(const std::string& path)
{
    std::string prefix = !path.empty() && (path[0] == '/' || path[0] == '\\') ? "file://" : "file:";
    if (path.size() >= 2) {
        const bool slash0 = path[0] == '/' || path[0] == '\\';
        const bool slash1 = path[1] == '/' || path[1] == '\\';
        if (slash0 && slash1)
            prefix = "file:";
        else if (pathgrammar::isDriveRoot(path))
            prefix = "file:///";
    }
    return prefix + percentEncode(replacedAll(path, "\\", "/"), "/", "");
}

} // namespace omb
