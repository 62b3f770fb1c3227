#include "apps/shell/qt_utf8_codec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <algorithm>

#include "base/fs/path.h"

namespace omb {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

std::string replaced(std::string text, char from, char to)
{
    std::replace(text.begin(), text.end(), from, to);
    return text;
}

bool isAbsoluteText(const std::string& path)
{
    if (path.empty()) return false;
    if (path[0] == '/' || path[0] == '\\') return true;
    return path.size() >= 2 && path[1] == ':' && ((path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z'));
}

QDir baseFolder(const std::string& base, bool baseIsFolder)
{
    return baseIsFolder ? QDir(qs(base)) : QFileInfo(qs(base)).dir();
}

} // namespace

std::string QtUtf8Codec::toLowerUtf8(const std::string& text) const { return qs(text).toLower().toStdString(); }
std::string QtUtf8Codec::toUpperUtf8(const std::string& text) const { return qs(text).toUpper().toStdString(); }

std::string QtUtf8Codec::toLocal8Bit(const std::string& text) const
{
    return QFile::encodeName(qs(text)).toStdString();
}

std::string QtUtf8Codec::fromLocal8Bit(const std::string& text) const
{
    return QFile::decodeName(QByteArray::fromStdString(text)).toStdString();
}

QtUtf8Codec::PathInfo QtUtf8Codec::parsePath(const std::string& original)
{
    PathInfo info;
    if (original.size() <= 1) return info;
    const std::string path = replaced(original, '\\', '/');
    if (path.compare(0, 2, "//") != 0) return info;
    size_t hostStart = 2;
    if (path.size() > 2 && path[2] == '?') {
        info.longPrefix = true;
        if (path.compare(3, 5, "/UNC/") != 0) return info;
        hostStart = 8;
    }
    info.network = true;
    const size_t end = path.find('/', hostStart);
    info.host = path.substr(hostStart, end == std::string::npos ? std::string::npos : end - hostStart);
    return info;
}

std::string QtUtf8Codec::relativePath(const std::string& path, const std::string& base, bool baseIsFolder) const
{
    const PathInfo p = parsePath(path);
    if (p.longPrefix) return replaced(path, '/', '\\');
    const PathInfo b = parsePath(base);
    if (b.longPrefix || (p.network && b.network && toLowerUtf8(p.host) != toLowerUtf8(b.host)))
        return QDir::cleanPath(qs(path)).toStdString();
    return QDir::cleanPath(baseFolder(base, baseIsFolder).relativeFilePath(qs(path))).toStdString();
}

std::string QtUtf8Codec::resolvePath(const std::string& path, const std::string& base, bool baseIsFolder) const
{
    if (parsePath(path).longPrefix) return replaced(path, '/', '\\');
    if (parsePath(base).longPrefix) {
        if (isAbsoluteText(path)) return replaced(path, '\\', '/');
        std::string joined = replaced(base, '/', '\\');
        if (!baseIsFolder) {
            const size_t cut = joined.rfind('\\');
            joined = cut == std::string::npos ? std::string() : joined.substr(0, cut);
        }
        if (!joined.empty() && joined.back() != '\\') joined += '\\';
        joined += path;
        return replaced(absolutePath(joined), '/', '\\');
    }
    return QDir::cleanPath(baseFolder(base, baseIsFolder).absoluteFilePath(qs(path))).toStdString();
}

} // namespace omb
