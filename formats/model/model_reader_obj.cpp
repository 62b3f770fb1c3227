#include "formats/model/model_reader_obj.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <iostream>
#include <istream>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "base/fs/path.h"
#include "base/fs/relative_path.h"
#include "base/io/utf8_fstream.h"
#include "base/io/zip_reader.h"
#include "base/text.h"
#include "document/mesh/mesh.h"
#include "document/mesh/model.h"
#include "formats/model/texture_loading.h"

namespace omb {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool quotedBeforeComment(const std::string& line)
{
    const size_t quote = line.find('"');
    const size_t hash = line.find('#');
    return quote != std::string::npos && (hash == std::string::npos || quote < hash);
}

// The number at the start of a word; 0 when there is none.
double leadingDouble(std::string_view w)
{
    const char* b = w.data();
    const char* e = b + w.size();
    if (b != e && *b == '+') ++b;
    double v = 0;
    if (std::from_chars(b, e, v).ec != std::errc()) return 0;
    return v;
}

int32_t leadingInt(std::string_view w)
{
    const char* b = w.data();
    const char* e = b + w.size();
    if (b != e && *b == '+') ++b;
    int64_t v = 0;
    if (std::from_chars(b, e, v).ec != std::errc()) return 0;
    if (v > INT32_MAX || v < INT32_MIN) return 0;
    return int32_t(v);
}

// Reads lines of a stream in large pieces; each line is handed out as a view
// without its "\n" (and without a "\r" before it). Text that starts with a
// byte-order mark is read by it: UTF-8 loses the mark, UTF-16 (little- or
// big-endian) is turned into UTF-8, unpaired surrogates into U+FFFD.
class LineSource {
public:
    LineSource(std::istream& in, size_t maxLength, std::string what)
        : in_(in), maxLength_(maxLength), what_(std::move(what))
    {
        buffer_.resize(std::max<size_t>(kChunk, maxLength + 2));
    }

    bool next(std::string_view& line)
    {
        for (;;) {
            const char* nl = static_cast<const char*>(std::memchr(buffer_.data() + begin_, '\n', end_ - begin_));
            if (nl) {
                size_t len = size_t(nl - (buffer_.data() + begin_));
                line = std::string_view(buffer_.data() + begin_, len);
                begin_ += len + 1;
                consumed_ += len + 1;
                if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
                if (line.size() > maxLength_) tooLong();
                return true;
            }
            if (end_ - begin_ > maxLength_) tooLong();
            if (eof_) {
                if (begin_ == end_) return false;
                line = std::string_view(buffer_.data() + begin_, end_ - begin_);
                consumed_ += end_ - begin_;
                begin_ = end_;
                if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
                return true;
            }
            std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
            end_ -= begin_;
            begin_ = 0;
            const size_t got = readText(buffer_.data() + end_, buffer_.size() - end_);
            if (got == 0) {
                eof_ = true;
                in_.setstate(std::ios::eofbit);
            } else {
                end_ += got;
            }
        }
    }
    // Bytes of the stream behind the lines handed out so far (estimated
    // from the ratio so far for UTF-16 text).
    uint64_t consumed() const
    {
        if (encoding_ != Encoding::Utf16Le && encoding_ != Encoding::Utf16Be) return consumed_ + bomBytes_;
        return uint64_t(double(consumed_) * double(rawDecoded_) / double(std::max<uint64_t>(decoded_, 1))) + bomBytes_;
    }

private:
    static constexpr size_t kChunk = 1 << 20;
    enum class Encoding { Unknown, Utf8, Utf16Le, Utf16Be };

    [[noreturn]] void tooLong() const
    {
        throw std::runtime_error("Line too long (over " + std::to_string(maxLength_) + " bytes): " + what_);
    }

    size_t readRaw(char* dst, size_t n)
    {
        const std::streamsize got = in_.rdbuf()->sgetn(dst, std::streamsize(n));
        return got > 0 ? size_t(got) : 0;
    }

    // Up to n bytes of UTF-8 text; 0 at the end.
    size_t readText(char* dst, size_t n)
    {
        if (encoding_ == Encoding::Unknown) {
            size_t got = readRaw(dst, n);
            encoding_ = Encoding::Utf8;
            const auto* b = reinterpret_cast<const unsigned char*>(dst);
            if (got >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) bomBytes_ = 3;
            if (got >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF))) {
                encoding_ = b[0] == 0xFF ? Encoding::Utf16Le : Encoding::Utf16Be;
                bomBytes_ = 2;
                raw_.assign(dst + 2, dst + got);
                return decode(dst, n);
            }
            std::memmove(dst, dst + bomBytes_, got - bomBytes_);
            got -= bomBytes_;
            return got > 0 ? got : readRaw(dst, n);
        }
        if (encoding_ == Encoding::Utf8) return readRaw(dst, n);
        return decode(dst, n);
    }

    size_t decode(char* dst, size_t n)
    {
        const bool big = encoding_ == Encoding::Utf16Be;
        size_t out = 0;
        for (;;) {
            if (raw_.size() - rawBegin_ < 4 && !rawEnd_) {
                raw_.erase(raw_.begin(), raw_.begin() + std::ptrdiff_t(rawBegin_));
                rawBegin_ = 0;
                const size_t at = raw_.size();
                raw_.resize(at + kRawChunk);
                const size_t got = readRaw(raw_.data() + at, kRawChunk);
                raw_.resize(at + got);
                rawEnd_ = got == 0;
            }
            const size_t left = raw_.size() - rawBegin_;
            if (left == 0 || n - out < 4) break;
            const auto* u = reinterpret_cast<const unsigned char*>(raw_.data() + rawBegin_);
            auto unit = [&](size_t k) { return big ? uint32_t(u[k] << 8 | u[k + 1]) : uint32_t(u[k + 1] << 8 | u[k]); };
            uint32_t code = 0xFFFD;
            size_t used = std::min<size_t>(left, 2);
            if (left >= 2) {
                const uint32_t first = unit(0);
                if (first < 0xD800 || first > 0xDFFF) {
                    code = first;
                } else if (first <= 0xDBFF && left >= 4) {
                    const uint32_t second = unit(2);
                    if (second >= 0xDC00 && second <= 0xDFFF) {
                        code = 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00);
                        used = 4;
                    }
                }
            }
            rawBegin_ += used;
            rawDecoded_ += used;
            if (code < 0x80) {
                dst[out++] = char(code);
            } else if (code < 0x800) {
                dst[out++] = char(0xC0 | code >> 6);
                dst[out++] = char(0x80 | (code & 0x3F));
            } else if (code < 0x10000) {
                dst[out++] = char(0xE0 | code >> 12);
                dst[out++] = char(0x80 | (code >> 6 & 0x3F));
                dst[out++] = char(0x80 | (code & 0x3F));
            } else {
                dst[out++] = char(0xF0 | code >> 18);
                dst[out++] = char(0x80 | (code >> 12 & 0x3F));
                dst[out++] = char(0x80 | (code >> 6 & 0x3F));
                dst[out++] = char(0x80 | (code & 0x3F));
            }
        }
        decoded_ += out;
        return out;
    }

    static constexpr size_t kRawChunk = 1 << 16;
    std::istream& in_;
    size_t maxLength_;
    std::string what_;
    std::vector<char> buffer_;
    size_t begin_ = 0;
    size_t end_ = 0;
    uint64_t consumed_ = 0;
    bool eof_ = false;
    Encoding encoding_ = Encoding::Unknown;
    size_t bomBytes_ = 0;
    std::vector<char> raw_;
    size_t rawBegin_ = 0;
    bool rawEnd_ = false;
    uint64_t rawDecoded_ = 0;
    uint64_t decoded_ = 0;
};

// Words of a line as views: into the line itself when it has no quote,
// else into splitObjLine's copies held in scratch.
void wordsOf(std::string_view line, std::vector<std::string_view>& words, std::vector<std::string>& scratch)
{
    words.clear();
    if (line.find('"') != std::string_view::npos) {
        scratch = splitObjLine(std::string(line));
        for (const std::string& s : scratch) words.emplace_back(s);
        return;
    }
    size_t i = 0;
    const size_t n = line.size();
    while (i < n) {
        while (i < n && isBlank(line[i])) ++i;
        if (i >= n || line[i] == '#') return;
        const size_t start = i;
        while (i < n && !isBlank(line[i]) && line[i] != '#') ++i;
        words.push_back(line.substr(start, i - start));
        if (i < n && line[i] == '#') return;
    }
}

uint64_t streamSize(std::istream& in)
{
    const std::streampos here = in.tellg();
    if (here == std::streampos(-1)) return 0;
    in.seekg(0, std::ios::end);
    const std::streampos end = in.tellg();
    in.clear(in.rdstate() & ~(std::ios::failbit | std::ios::eofbit));
    in.seekg(here);
    return end == std::streampos(-1) ? 0 : uint64_t(std::streamoff(end));
}

uint8_t colorByte(double value)
{
    // Rounded, so that every byte survives a write as byte / 255 and a read;
    // the low 8 bits of the product are kept (no clamping).
    const double scaled = value * 255.0;
    if (!std::isfinite(scaled) || std::fabs(scaled) > 1e15) return 0;
    return uint8_t(int64_t(std::llround(scaled)) & 0xFF);
}

void reportError(const std::exception& e)
{
    std::cerr << "Error: " << e.what() << std::endl;
}

} // namespace

std::vector<std::string> splitObjLine(const std::string& line)
{
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        if (!quoted && c == '#') break;
        if (!quoted && isBlank(c)) {
            if (!word.empty()) words.push_back(std::move(word));
            word.clear();
            continue;
        }
        word.push_back(c);
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

std::vector<std::string> splitMtllibLine(const std::string& line)
{
    if (quotedBeforeComment(line)) return splitObjLine(line);
    std::vector<std::string> words;
    std::string word;
    for (char c : line) {
        if (c == '#') break;
        if (isBlank(c)) {
            if (word.empty()) continue;
            if (words.empty() || toLower(fileExtension(word)) == ".mtl") {
                words.push_back(std::move(word));
                word.clear();
                continue;
            }
        }
        word.push_back(c);
    }
    word = trimString(word);
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

std::vector<std::string> splitMapLine(const std::string& line)
{
    std::vector<std::string> words = splitObjLine(line);
    if (quotedBeforeComment(line)) return words;
    if (words.size() >= 3 && words[1][0] != '-') {
        const std::string body = line.substr(0, line.find('#'));
        size_t i = 0;
        while (i < body.size() && isBlank(body[i])) ++i;
        while (i < body.size() && !isBlank(body[i])) ++i;
        return {words[0], trimString(body.substr(i))};
    }
    return words;
}

bool ModelReaderOBJ::parseObj(Model& model, std::istream& in, const ProgressCallback& progress)
{
    materialNames.clear();
    materialLibraries.clear();
    model.resetMesh();
    if (in.fail()) return false;
    Mesh& mesh = *model.mesh();
    const bool transform = needsTransform();
    const double size = double(streamSize(in));

    std::string material;
    int32_t page = -1;
    int32_t faceSize = 0;
    std::vector<vector3<uint8_t>> colors;
    std::vector<std::string_view> words;
    std::vector<std::string> scratch;
    std::vector<int64_t> vertexNumbers, texNumbers;
    LineSource lines(in, kMaxLineLength, "OBJ file");
    std::string_view line;
    uint64_t lineCount = 0;

    while (lines.next(line)) {
        wordsOf(line, words, scratch);
        if (words.empty()) continue;
        const std::string_view key = words[0];
        if (key == "v") {
            if (words.size() >= 4) {
                double x = leadingDouble(words[1]), y = leadingDouble(words[2]), z = leadingDouble(words[3]);
                if (transform) {
                    vector3<double> p{x, y, z};
                    transformVertex(p);
                    x = p.x;
                    y = p.y;
                    z = p.z;
                }
                mesh.vertices.push_back({float(x), float(y), float(z), 0.0f});
                if (words.size() >= 7)
                    colors.push_back({colorByte(leadingDouble(words[4])), colorByte(leadingDouble(words[5])),
                                      colorByte(leadingDouble(words[6]))});
            }
        } else if (key == "vt") {
            if (words.size() >= 3)
                mesh.texCoords.push_back({float(leadingDouble(words[1])), float(leadingDouble(words[2]))});
        } else if (key == "f") {
            vertexNumbers.clear();
            texNumbers.clear();
            const int64_t vcount = int64_t(mesh.vertices.size());
            const int64_t tcount = int64_t(mesh.texCoords.size());
            for (size_t k = 1; k < words.size(); ++k) {
                const std::string_view w = words[k];
                const int64_t v = leadingInt(w);
                vertexNumbers.push_back(v < 0 ? vcount + v : v - 1);
                int64_t t = -1;
                const size_t slash = w.find('/');
                if (slash != std::string_view::npos && slash + 1 < w.size() && w[slash + 1] != '/') {
                    const int64_t n = leadingInt(w.substr(slash + 1));
                    t = n < 0 ? tcount + n : n - 1;
                }
                texNumbers.push_back(t);
            }
            const size_t count = vertexNumbers.size();
            if (count >= 3) {
                if (page < 0) {
                    const auto it = std::find(materialNames.begin(), materialNames.end(), material);
                    page = int32_t(it - materialNames.begin());
                    if (it == materialNames.end()) materialNames.push_back(material);
                }
                for (size_t k = 1; k + 1 < count; ++k) {
                    mesh.faces.push_back({{uint32_t(vertexNumbers[0]), uint32_t(vertexNumbers[k]),
                                           uint32_t(vertexNumbers[k + 1])}});
                    mesh.texFaces.push_back(
                        {{uint32_t(texNumbers[0]), uint32_t(texNumbers[k]), uint32_t(texNumbers[k + 1])}, page});
                }
                if (faceSize == 0)
                    faceSize = int32_t(count);
                else if (faceSize != int32_t(count))
                    faceSize = -1;
            }
        } else if (key == "usemtl") {
            if (words.size() >= 2) {
                material = std::string(words[1]);
                page = -1;
            }
        } else if (key == "mtllib") {
            const std::vector<std::string> names = splitMtllibLine(std::string(line));
            for (size_t k = 1; k < names.size(); ++k) materialLibraries.push_back(names[k]);
        }
        if (size > 0 && (++lineCount & 4095) == 0) progress.progress(double(lines.consumed()) * 100.0 / size);
    }

    if (mesh.vertices.empty()) mesh.faces.clear();
    if (mesh.texCoords.empty()) mesh.texFaces.clear();
    if (mesh.faces.size() != mesh.texFaces.size()) {
        mesh.texCoords.clear();
        mesh.texFaces.clear();
    }
    if (colors.size() == mesh.vertices.size() && !colors.empty()) mesh.colors().assignRgb8(colors);
    if (faceSize > 3) model.setFaceSize(faceSize);
    return true;
}

bool ModelReaderOBJ::parseMtl(std::istream& in, MaterialMaps& maps, const std::string& mtlPath)
{
    LineSource lines(in, kMaxLineLength, mtlPath);
    std::string_view view;
    std::string material;
    bool haveMaterial = false;
    while (lines.next(view)) {
        const std::string line(view);
        const std::vector<std::string> words = splitObjLine(line);
        if (words.size() < 2) continue;
        if (words[0] == "newmtl") {
            material = words[1];
            haveMaterial = true;
            continue;
        }
        if (!haveMaterial) continue;
        int type = -1;
        if (words[0] == "map_Kd") type = Model::DiffuseMap;
        if (words[0] == "map_Bump") type = Model::NormalMap;
        if (words[0] == "map_ao") type = Model::OcclusionMap;
        if (type < 0) continue;
        const std::vector<std::string> map = splitMapLine(line);
        maps[type][material] = resolveReferencedPath(map.back(), mtlPath);
    }
    return true;
}

void ModelReaderOBJ::loadTextures(Model& model, const MaterialMaps& maps, ZipReader* archive)
{
    for (size_t page = 0; page < materialNames.size(); ++page) {
        for (const auto& [type, byMaterial] : maps) {
            const auto it = byMaterial.find(materialNames[page]);
            if (it == byMaterial.end()) continue;
            try {
                if (archive)
                    loadTextureFromArchive(model, type, page, *archive, it->second);
                else
                    loadTextureFile(model, type, page, it->second);
            } catch (const std::exception& e) {
                reportError(e);
            }
        }
    }
}

bool ModelReaderOBJ::read(Model& model, const std::string& path, const ProgressCallback& progress)
{
    {
        utf8::ifstream in(path.c_str(), std::ios::in);
        if (!parseObj(model, in, progress)) return false;
    }
    MaterialMaps maps;
    for (const std::string& name : materialLibraries) {
        try {
            const std::string mtlPath = makeAbsoluteLocation(name, path, false);
            requireRegularFile(mtlPath);
            utf8::ifstream mtl(mtlPath.c_str(), std::ios::in);
            parseMtl(mtl, maps, mtlPath);
        } catch (const std::exception& e) {
            reportError(e);
        }
    }
    loadTextures(model, maps, nullptr);
    return true;
}

bool ModelReaderOBJ::readEntry(Model& model, ZipReader& archive, const std::string& entry,
                               const ProgressCallback& progress)
{
    std::string bytes;
    archive.readFile(entry, bytes);
    {
        std::istringstream in(std::move(bytes));
        if (!parseObj(model, in, progress)) return false;
    }
    MaterialMaps maps;
    for (const std::string& name : materialLibraries) {
        try {
            const std::string mtlEntry = resolveReferencedPath(name, entry);
            std::istream& mtl = archive.openFile(mtlEntry);
            parseMtl(mtl, maps, mtlEntry);
        } catch (const std::exception& e) {
            reportError(e);
        }
    }
    loadTextures(model, maps, &archive);
    return true;
}

} // namespace omb
