#include "formats/model/texture_loading.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <stdexcept>

#include "base/fs/path.h"
#include "base/fs/relative_path.h"
#include "base/io/utf8_fstream.h"
#include "base/io/zip_reader.h"
#include "base/text.h"
#include "document/mesh/mesh.h"
#include "image/io/image_format.h"
#include "image/io/image_info.h"

namespace omb {

namespace {

// The name joined to the folder of a relative path (an archive entry) with
// "." and ".." resolved as text; the result stays relative, "/"-separated.
std::string joinRelative(const std::string& name, const std::string& referencingPath)
{
    std::vector<std::string> parts;
    auto add = [&](const std::string& text) {
        for (const std::string& part : splitString(forwardSlashes(text), "/", false)) {
            if (part == ".") continue;
            if (part == "..") {
                if (!parts.empty() && parts.back() != "..") parts.pop_back();
                continue;
            }
            parts.push_back(part);
        }
    };
    add(parentDirectory(referencingPath));
    add(name);
    return joinStrings(parts, "/");
}

} // namespace

std::string resolveReferencedPath(const std::string& name, const std::string& referencingPath)
{
    if (name.find_first_of("/\\") != std::string::npos) {
        // Inside an archive (a relative referencing path) entries stay relative.
        if (isRelativePath(referencingPath) && isRelativePath(name)) return joinRelative(name, referencingPath);
        return makeAbsoluteLocation(name, referencingPath, false);
    }
    const size_t sep = referencingPath.find_last_of("/\\");
    if (referencingPath.empty() || sep == std::string::npos) return name;
    return referencingPath.substr(0, sep + 1) + name;
}

void requireRegularFile(const std::string& path)
{
    std::error_code ec;
    const auto status = std::filesystem::status(utf8ToPath(path), ec);
    // A path that cannot be looked at raises the file stream's own error.
    if (ec || !std::filesystem::exists(status)) utf8::ifstream probe(path, std::ios::in | std::ios::binary);
    if (!std::filesystem::is_regular_file(status))
        throw file_io_error("Can't open file: Not a regular file: " + path);
}

void loadTextureFile(Model& model, int type, uint64_t page, const std::string& path)
{
    requireRegularFile(path);
    std::string bytes;
    {
        utf8::ifstream in(path.c_str(), std::ios::in | std::ios::binary);
        ImageInfo info;
        if (!readImageInfo(in, ImageFormatNone, 0, info)) throw file_io_error("Can't load texture: " + path);
    }
    bytes = utf8::readTextFile(path);
    model.setTextureImage(page, blobFromString(bytes), Model::TextureType(type));
}

void loadTextureFromArchive(Model& model, int type, uint64_t page, ZipReader& archive, const std::string& entry)
{
    std::string bytes;
    archive.readFile(entry, bytes);
    model.setTextureImage(page, blobFromString(bytes), Model::TextureType(type));
}

namespace {

// An unsigned key in the order of the float: -0 and +0 share a key, NaN
// sorts after every number. A comparison of the floats themselves is no
// ordering once NaN occurs, and sorting by one is undefined.
uint32_t floatOrderKey(float f)
{
    if (std::isnan(f)) return UINT32_MAX;
    if (f == 0.0f) f = 0.0f;
    const uint32_t bits = std::bit_cast<uint32_t>(f);
    return (bits & 0x80000000u) ? ~bits : bits | 0x80000000u;
}

struct KeyedIndex {
    uint64_t key;
    uint32_t index;
};

// Stable least-significant-digit radix sort by key, 16 bits a pass; a pass
// whose digit is the same for every item is skipped.
void radixSortByKey(std::vector<KeyedIndex>& items)
{
    std::vector<KeyedIndex> scratch(items.size());
    std::vector<size_t> counts(size_t(1) << 16);
    for (int shift = 0; shift < 64; shift += 16) {
        std::fill(counts.begin(), counts.end(), 0);
        for (const KeyedIndex& k : items) ++counts[(k.key >> shift) & 0xFFFF];
        if (counts[(items.front().key >> shift) & 0xFFFF] == items.size()) continue;
        size_t at = 0;
        for (size_t& c : counts) {
            const size_t n = c;
            c = at;
            at += n;
        }
        for (const KeyedIndex& k : items) scratch[counts[(k.key >> shift) & 0xFFFF]++] = k;
        items.swap(scratch);
    }
}

} // namespace

void mergeDuplicateTexCoords(Mesh& mesh)
{
    if (mesh.texFaces.empty() || mesh.texCoords.empty()) return;
    const std::vector<vector2<float>>& tc = mesh.texCoords;
    std::vector<KeyedIndex> order(tc.size());
    for (size_t i = 0; i < tc.size(); ++i)
        order[i] = {uint64_t(floatOrderKey(tc[i].x)) << 32 | floatOrderKey(tc[i].y), uint32_t(i)};
    radixSortByKey(order);
    std::vector<uint32_t> remap(tc.size());
    std::vector<vector2<float>> merged;
    merged.reserve(tc.size());
    for (const KeyedIndex& k : order) {
        const vector2<float>& c = tc[k.index];
        // NaN equals nothing, so it never joins an entry.
        if (merged.empty() || !(merged.back().x == c.x && merged.back().y == c.y)) merged.push_back(c);
        remap[k.index] = uint32_t(merged.size() - 1);
    }
    for (MeshTexFace& f : mesh.texFaces)
        for (int k = 0; k < 3; ++k)
            if (f.t[k] < remap.size()) f.t[k] = remap[f.t[k]];
    mesh.texCoords = std::move(merged);
}

namespace {

// The UDIM tile of a centroid: column u in 0..9, row v from 0, so that tile
// t is the page that writers place at UDIM 1001 + t (column t mod 10, row
// t div 10). Coordinates left of or below the first tile count as tile 0.
int32_t udimTileOf(float cu, float cv)
{
    auto cell = [](float c, int32_t limit) {
        if (!(c >= 1.0f)) return int32_t(0);
        return c >= float(limit) ? limit : int32_t(c);
    };
    const int32_t column = cell(cu, 9);
    const int32_t row = cell(cv, Mesh::kTexturePageLimit / 10 - 1);
    return column + 10 * row;
}

} // namespace

void decodeUdimLayout(Model& model)
{
    const MeshPtr meshPtr = model.mesh();
    if (!meshPtr) return;
    Mesh& mesh = *meshPtr;
    if (!mesh.hasUV()) return;
    float maxU = -INFINITY, maxV = -INFINITY;
    for (const vector2<float>& c : mesh.texCoords) {
        maxU = std::max(maxU, c.x);
        maxV = std::max(maxV, c.y);
    }
    if (!(maxU > 1.0f) && !(maxV > 1.0f)) return;

    const size_t n = mesh.texCoords.size();
    auto coord = [&](uint32_t i) { return i < n ? mesh.texCoords[i] : vector2<float>{0, 0}; };
    std::vector<int32_t> faceTile(mesh.texFaces.size());
    bool anyTile = false;
    for (size_t f = 0; f < mesh.texFaces.size(); ++f) {
        const MeshTexFace& t = mesh.texFaces[f];
        const vector2<float> a = coord(t.t[0]), b = coord(t.t[1]), c = coord(t.t[2]);
        const float cu = (b.x + a.x + c.x) / 3.0f;
        const float cv = (b.y + a.y + c.y) / 3.0f;
        faceTile[f] = udimTileOf(cu, cv);
        anyTile = anyTile || faceTile[f] != 0;
    }
    if (!anyTile) return;

    // Each coordinate takes the tile of the last face that uses it.
    std::vector<int32_t> coordTile(n, 0);
    for (size_t f = 0; f < mesh.texFaces.size(); ++f)
        for (int k = 0; k < 3; ++k)
            if (mesh.texFaces[f].t[k] < n) coordTile[mesh.texFaces[f].t[k]] = faceTile[f];

    // The page of a tile is the tile number itself, so that writing with the
    // UDIM layout puts every page back onto its tile.
    std::map<int32_t, int32_t> oldPageOfNewPage;
    for (size_t f = 0; f < mesh.texFaces.size(); ++f) {
        oldPageOfNewPage[faceTile[f]] = mesh.texFaces[f].page;
        mesh.texFaces[f].page = faceTile[f];
    }
    std::map<uint64_t, ImageBlob> kept;
    for (const auto& [newPage, oldPage] : oldPageOfNewPage) {
        if (oldPage < 0) continue;
        ImageBlob blob = model.textureImage(uint64_t(oldPage), Model::DiffuseMap);
        if (!blobIsEmpty(blob)) kept[uint64_t(newPage)] = blob;
    }
    for (const auto& [page, blob] : kept) model.setTextureImage(page, blob, Model::DiffuseMap);

    for (size_t i = 0; i < n; ++i) {
        mesh.texCoords[i].x -= float(coordTile[i] % 10);
        mesh.texCoords[i].y -= float(coordTile[i] / 10);
    }
    std::cout << "UDIM layout detected - materials reassigned" << std::endl;
}

} // namespace omb
