#pragma once
// File-name templates: placeholders in braces ("{projectname}") or with a
// format options ("{frame:03}") replaced by texts or numbers. The
// document-level expansion of the placeholders lives with the document.

#include <cstdint>
#include <string>
#include <utility>

namespace omb {

// The parsed format options of one "{name:format}" occurrence.
struct FormatSpec {
    char fill = ' ';
    char align = ' ';
    char sign = '-';
    bool alternate = false;
    int32_t width = -1;
    bool thousands = false;
    int32_t precision = -1;
    char type = ' ';

    // Fills the fields from the text; true when all of it was consumed.
    bool parse(const std::string& text);
    std::string format(const std::string& value) const;
    std::string format(uint64_t value) const;
};

// Replaces every "{name}" and "{name:format}" of text by the value.
void replacePlaceholder(std::string& text, const std::string& name, const std::string& value);
void replacePlaceholder(std::string& text, const std::string& name, uint64_t value);
// True when text holds "{name}", or "{name:" with a "}" after the colon.
bool hasPlaceholder(const std::string& text, const std::string& name);
// The file name of a photo path split at its last ".": (name, extension).
std::pair<std::string, std::string> splitPhotoFileName(const std::string& path);

} // namespace omb
