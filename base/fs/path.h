#pragma once
// Path texts and locations. Paths are UTF-8 texts in which either slash is a
// separator; every path these functions return uses "/" only. A location is a
// path or a web URL (isHttpUrl), which the location functions pass through.
//
// The grammar keeps the Windows forms as texts: "C:" is a drive root name,
// "//server" a server root name, "//?/", "//./" and "/??/" device prefixes.
// A path is absolute when it starts with "/" (as POSIX has it), with a drive
// followed by a separator ("C:/x"), or with a server or device root name;
// "C:x" is relative.

#include <filesystem>
#include <string>

namespace omb {

// The platform form of a path text: backslashes made "/".
std::filesystem::path utf8ToPath(const std::string& text);
// UTF-8 text of a platform path, backslashes made "/".
std::string pathToUtf8(const std::filesystem::path& path);
std::filesystem::path toSlashedPath(const std::filesystem::path& path);
std::string forwardSlashes(const std::string& text);

// Text after the last separator (not reaching into the root name): "b.txt"
// for "a/b.txt", "" for "a/b/", "C:" and "//server", "x" for "C:x".
std::string fileName(const std::string& path);
// Stem and extension of the file name cut at its first colon: "b.tar" and
// ".gz" for "a/b.tar.gz"; ".hidden" has no extension, "b." has ".".
std::string fileStem(const std::string& path);
std::string fileExtension(const std::string& path);
// The same through utf8::toLowerPath.
std::string fileStemLower(const std::string& path);
std::string fileExtensionLower(const std::string& path);
std::string lowerCasePath(const std::string& path);
// Removes the extension and appends the new one, adding a dot when missing;
// an empty extension only removes.
std::string replaceExtension(const std::string& path, const std::string& extension);
// Text before the last separator (backslashes made "/"); "" when none. Works
// on URLs as plain text.
std::string parentDirectory(const std::string& path);

// A web URL unchanged; the current folder for ""; otherwise the path joined
// to the current folder when relative, with "." and ".." elements resolved
// textually (links are not followed; the path need not exist).
std::string absolutePath(const std::string& location);
// The current folder; raises std::filesystem::filesystem_error "current_path()".
std::string currentPath();
// The running program's full path; a failed query is a failed internal check.
std::string executablePath();
// executablePath, or "" after printing "executable path unknown..." to stderr.
std::string executablePathOrEmpty();

bool isRelativePath(const std::string& path);
// False for web URLs, else isRelativePath.
bool isRelativeLocation(const std::string& location);
bool isAbsoluteLocation(const std::string& location);

// "file://" URL of a path with every byte but unreserved ones and "/"
// percent-encoded: "/tmp/x" -> "file:///tmp/x", "C:/a b" -> "file:///C%3A/a%20b",
// "//srv/x" -> "file://srv/x", "rel/x" -> "file:rel/x".
std::string pathToFileUrl(const std::string& path);

} // namespace omb
