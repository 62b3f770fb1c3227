#include "base/fs/relative_path.h"

#include <locale>
#include <stdexcept>
#include <vector>

#include "base/fs/path.h"
#include "base/fs/path_grammar.h"
#include "base/geom/utf8.h"
#include "base/url_reader.h"

namespace omb {
namespace {

namespace pg = pathgrammar;

// Lower-case mapping of the user's default locale, made once.
const std::ctype<wchar_t>& userCtype()
{
    static const std::locale locale = [] {
        try {
            return std::locale("");
        } catch (const std::exception&) {
            return std::locale::classic();
        }
    }();
    return std::use_facet<std::ctype<wchar_t>>(locale);
}

void checkBaseIsFile(const std::string& path, const std::string& base, const std::string& slashedBase)
{
    const std::string name = fileName(slashedBase);
    if (name.empty() || name == "." || name == "..")
        throw std::runtime_error("Can't make \"" + path + "\" relative to \"" + base + "\": base is not a file");
}

// Absolute and lexically normal; "" is the current folder.
std::string absoluteNormal(const std::string& p)
{
    if (p.empty()) return pg::normal(currentPath());
    return pg::normal(pg::isAbsolute(p) ? p : absolutePath(p));
}

std::string withoutFileName(const std::string& p) { return p.substr(0, pg::fileNameStart(p)); }

// Gives the base the letter case of the path over their common leading part,
// so that the element comparison that follows matches it.
std::string respellBase(const std::string& base, const std::string& path)
{
    const std::wstring b = utf8::utf8ToWide(base);
    const std::wstring p = utf8::utf8ToWide(path);
    const auto& ct = userCtype();
    const size_t n = std::min(b.size(), p.size());
    size_t m = 0;
    while (m < n && ct.tolower(b[m]) == ct.tolower(p[m])) ++m;
    const bool whole = (m == b.size() && (m == p.size() || p[m] == L'/')) || (m == p.size() && m < b.size() && b[m] == L'/');
    if (!whole) {
        const size_t slash = b.substr(0, m).rfind(L'/');
        m = slash == std::wstring::npos ? 0 : slash;
    }
    return utf8::wideToUtf8(p.substr(0, m) + b.substr(m));
}

// Root name, root directory, each name, and "" for a trailing separator.
std::vector<std::string> elementList(const std::string& p)
{
    const pg::Elements e = pg::split(p);
    std::vector<std::string> out;
    if (!e.rootName.empty()) out.push_back(e.rootName);
    if (e.rootDirectory) out.push_back("/");
    out.insert(out.end(), e.names.begin(), e.names.end());
    if (e.trailing) out.emplace_back();
    return out;
}

// The lexical relative form of p against b (both normal); false when none.
bool lexicallyRelative(const std::string& p, const std::string& b, std::string& out)
{
    const pg::Elements pe = pg::split(p), be = pg::split(b);
    if (pe.rootName != be.rootName || pg::isAbsolute(p) != pg::isAbsolute(b) ||
        (be.rootDirectory && !pe.rootDirectory))
        return false;
    const auto pl = elementList(p), bl = elementList(b);
    size_t i = 0;
    while (i < pl.size() && i < bl.size() && pl[i] == bl[i]) ++i;
    if (i == pl.size() && i == bl.size()) {
        out.assign(1, '.');
        return true;
    }
    long count = 0;
    for (size_t k = i; k < bl.size(); ++k) {
        if (bl[k] == "..")
            --count;
        else if (!bl[k].empty() && bl[k] != ".")
            ++count;
    }
    if (count < 0) return false;
    if (count == 0 && (i == pl.size() || pl[i].empty())) {
        out.assign(1, '.');
        return true;
    }
    std::vector<std::string> parts(size_t(count), "..");
    parts.insert(parts.end(), pl.begin() + long(i), pl.end());
    out.clear();
    for (size_t k = 0; k < parts.size(); ++k) {
        if (k) out += '/';
        out += parts[k];
    }
    return true;
}

} // namespace

std::string makeRelativePath(const std::string& path, const std::string& base, bool baseIsFolder)
{
    const std::string p0 = forwardSlashes(path);
    const std::string b0 = forwardSlashes(base);
    if (!baseIsFolder) checkBaseIsFile(path, base, b0);
    const std::string p = absoluteNormal(p0);
    std::string b = absoluteNormal(b0);
    if (!baseIsFolder) b = withoutFileName(b);
    b = respellBase(b, p);
    std::string relative;
    return lexicallyRelative(p, b, relative) ? relative : p;
}

std::string makeAbsoluteLocation(const std::string& location, const std::string& base, bool baseIsFolder)
{
    if (!isHttpUrl(location) && !isHttpUrl(base)) {
        const std::string loc = forwardSlashes(location);
        const std::string b0 = forwardSlashes(base);
        if (!baseIsFolder) checkBaseIsFile(location, base, b0);
        if (pg::isAbsolute(loc)) return pg::normal(loc);
        if (pg::rootNameLength(loc) > 0) return pg::normal(absolutePath(loc));
        std::string joined = b0.empty() ? currentPath() : absolutePath(b0);
        if (!baseIsFolder) joined = withoutFileName(joined);
        if (!loc.empty()) {
            if (!joined.empty() && !joined.ends_with('/')) joined += '/';
            joined += loc;
        }
        return pg::normal(joined);
    }
    if (isRelativeLocation(location)) {
        const std::string loc = forwardSlashes(location);
        std::string cut = forwardSlashes(base);
        if (!baseIsFolder) {
            const size_t slash = cut.rfind('/');
            cut = slash == std::string::npos ? std::string() : cut.substr(0, slash);
        }
        std::string result;
        if (!isHttpUrl(cut) && isRelativePath(cut)) result = currentPath();
        auto append = [&](const std::string& part) {
            if (!result.empty() && !result.ends_with('/')) result += '/';
            result += part;
        };
        if (!cut.empty() && cut != ".") append(cut);
        if (!loc.empty()) append(loc);
        return forwardSlashes(absolutePath(result));
    }
    return location;
}

bool isDirectChild(const std::string& folder, const std::string& path)
{
    return makeRelativePath(path, folder, true) == fileName(path);
}

} // namespace omb
