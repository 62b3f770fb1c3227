#pragma once
// The process-wide text codec of the program, carried out with Qt: case
// mapping of UTF-8 text by Unicode rules, file-name conversion to the local
// 8-bit encoding, and resolution of absolute and relative paths with the
// rules for network paths ("//server/...") and long-path prefixed paths
// ("//?/..."; backslashes are read as slashes).

#include <string>

#include "base/geom/utf8.h"

namespace omb {

class QtUtf8Codec : public utf8::Codec {
public:
    void toLower(std::string& out, const std::string& in) const override { out = toLowerUtf8(in); }
    void toUpper(std::string& out, const std::string& in) const override { out = toUpperUtf8(in); }

    std::string toLowerUtf8(const std::string& text) const;
    std::string toUpperUtf8(const std::string& text) const;
    // Bytes of the file name in the local 8-bit encoding of file names, and back.
    std::string toLocal8Bit(const std::string& text) const;
    std::string fromLocal8Bit(const std::string& text) const;
    // The absolute path of path against base (a folder when baseIsFolder,
    // else a file whose folder counts).
    std::string resolvePath(const std::string& path, const std::string& base, bool baseIsFolder) const;
    // path relative to base, or the cleaned path where no relative form exists.
    std::string relativePath(const std::string& path, const std::string& base, bool baseIsFolder) const;

    struct PathInfo {
        bool network = false;
        bool longPrefix = false;
        std::string host;
    };
    static PathInfo parsePath(const std::string& path);
};

} // namespace omb
