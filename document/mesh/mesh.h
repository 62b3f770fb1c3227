#pragma once
// Mesh: the in-memory triangle mesh of the system. Vertices with a
// confidence, triangles, texture coordinates with texture faces that name
// their texture page, one camera per face and per-vertex colours.
//
// Optional arrays count as present only when they hold exactly one entry per
// face (texFaces, faceCameras) or per vertex (colours); everything tests
// presence with hasUV, hasFaceCameras and hasVertexColors. Meshes taken in
// from outside pass through repair() first, which makes every index valid;
// most operations below rely on that (the extractions and removeFaces check
// their face lists and masks themselves and throw assertion_error).
//
// A Mesh is not synchronised: concurrent readers are safe, an edit needs
// exclusive access. The record layouts are fixed: files and GPU buffers are
// written from them directly.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/geom/bbox.h"
#include "base/geom/matrix.h"
#include "base/geom/vector.h"
#include "image/conversions/color_array.h"

namespace omb {

struct OrientedBox;

// One vertex: position in model coordinates and a confidence (meaningful
// only when the mesh's hasVertexConfidence is set).
struct MeshVertex {
    float x = 0, y = 0, z = 0;
    float confidence = 0;

    vector3<float> position() const { return {x, y, z}; }
    void setPosition(const vector3<float>& p)
    {
        x = p.x;
        y = p.y;
        z = p.z;
    }
    friend bool operator==(const MeshVertex&, const MeshVertex&) = default;
};

// One triangle: three indices into vertices. The corner order gives the
// orientation: the normal is (p1 - p0) x (p2 - p0).
struct MeshFace {
    uint32_t v[3] = {0, 0, 0};

    uint32_t& operator[](int k) { return v[k]; }
    uint32_t operator[](int k) const { return v[k]; }
    friend bool operator==(const MeshFace&, const MeshFace&) = default;
};

// The texture side of one triangle: indices into texCoords, corner for
// corner as in the face, and the texture page (0 for the first).
struct MeshTexFace {
    uint32_t t[3] = {0, 0, 0};
    int32_t page = 0;

    uint32_t& operator[](int k) { return t[k]; }
    uint32_t operator[](int k) const { return t[k]; }
    friend bool operator==(const MeshTexFace&, const MeshTexFace&) = default;
};

static_assert(sizeof(MeshVertex) == 16 && sizeof(MeshFace) == 12 && sizeof(MeshTexFace) == 16);
static_assert(sizeof(vector2<float>) == 8);

class Mesh {
public:
    // All arrays empty, colours uint8 RGB, no confidences.
    Mesh();

    std::vector<MeshVertex> vertices;
    std::vector<MeshFace> faces;
    // Shared between texture faces; a vertex may have several (one per chart
    // it borders) and entries no texture face uses may exist.
    std::vector<vector2<float>> texCoords;
    // Entry i belongs to face i.
    std::vector<MeshTexFace> texFaces;

    // Entry i belongs to face i.
    std::vector<uint32_t>& faceCameras() { return faceCameras_; }
    const std::vector<uint32_t>& faceCameras() const { return faceCameras_; }
    // Element i belongs to vertex i.
    ColorArray& colors() { return colors_; }
    const ColorArray& colors() const { return colors_; }

    // A new shared mesh with copies of every array and the confidence flag.
    std::shared_ptr<Mesh> clone() const;

    // ---- presence and counts (none fails) ----
    bool hasUV() const { return !texFaces.empty() && texFaces.size() == faces.size(); }
    bool hasFaceCameras() const { return !faceCameras_.empty() && faceCameras_.size() == faces.size(); }
    // Colour element count equals vertex count (so an empty mesh is coloured).
    bool hasVertexColors() const { return colors_.size() == vertices.size(); }
    bool hasVertexConfidence() const { return hasVertexConfidence_; }
    void setHasVertexConfidence(bool on) { hasVertexConfidence_ = on; }
    // 1 + the largest of 0 and every texture face's page (whether or not
    // hasUV holds).
    uint32_t texturePageCount() const;
    // std::runtime_error "Missing uv coordinates" unless hasUV.
    void requireUV() const;

    // ---- bounding boxes; NaN coordinates never enter ----
    // Of the vertex positions; the empty box without vertices.
    bbox3<float> boundingBox() const;
    // Of the vertices mapped projectively by m (positions widened to double).
    bbox3<double> boundingBox(const matrix4x4<double>& m) const;
    // Of transformer.transform(p) for every vertex p widened to double, in a
    // parallel loop; the first exception of the transformer is rethrown. Any
    // transformer type with `vector3<double> transform(const vector3<double>&) const`
    // fits (the coordinate transformer of the coordinate operations).
    template <class Transformer>
    bbox3<double> boundingBox(const Transformer& transformer) const;

    // ---- colours ----
    // The vertex colours converted to 8-bit RGB from any type and layout.
    std::vector<vector3<uint8_t>> colorsRGB8() const;
    // Colours become uint8 RGB holding exactly the triples.
    void setColorsRGB8(const std::vector<vector3<uint8_t>>& rgb);

    // ---- edits ----
    // Appends other (vertices transformed by m unless m is the identity,
    // texture pages raised by pageOffset). Throws assertion_error "Invalid
    // destination colors size." / "Invalid appended colors size." before any
    // change when a non-empty colour array does not match its vertex count.
    // Texture data survive only when both meshes have them (or this one had no
    // faces); face cameras likewise.
    void append(const Mesh& other, const matrix4x4<float>& m, uint32_t pageOffset);
    // Every vertex position replaced by its projective image under m (float).
    void transformVertices(const matrix4x4<float>& m);
    // One unit normal per vertex: area-weighted face normals summed and
    // normalised; (0, 0, 1) for a vertex without any. Faces with an index out
    // of range are skipped.
    void computeVertexNormals(std::vector<vector3<float>>& out) const;
    // Removes the faces whose mask byte is non-zero, then every vertex no
    // remaining face uses (with its colour), the texture coordinates no
    // remaining texture face uses and the cameras of removed faces. The mask
    // holds one byte per face (assertion_error otherwise).
    void removeFaces(const std::vector<uint8_t>& mask);
    // Grows (shrinks) a face selection (one byte per face, non-zero
    // selected) by one ring of faces per iteration; false, unchanged, for a
    // mesh without faces or vertices.
    bool growFaceSelection(std::vector<uint8_t>& selection, int iterations) const;
    bool shrinkFaceSelection(std::vector<uint8_t>& selection, int iterations) const;
    // The faces touching the box (limits included), cropped to it with the
    // threshold; no texture data, face cameras or confidences.
    std::shared_ptr<Mesh> extractRegion(const OrientedBox& box, double threshold) const;
    // The listed faces in list order (repeats allowed) over their vertices;
    // no texture data, face cameras or confidences. An index not below the
    // face count throws assertion_error.
    std::shared_ptr<Mesh> extractFaces(const std::vector<uint32_t>& faceIndices) const;
    // The faces drawn from page, with their texture coordinates, moved to page 0.
    std::shared_ptr<Mesh> extractPage(int32_t page) const;

    // ---- array filters (one mask byte per entry; keepMarked keeps the
    // non-zero ones, else the zero ones) ----
    // Keeps vertices in order, renumbers faces and drops faces that used a
    // removed vertex. Texture faces, cameras and colours are not touched.
    void filterVertices(const std::vector<uint8_t>& mask, bool keepMarked);
    // The same for texture coordinates and texture faces (pages kept).
    void filterTexCoords(const std::vector<uint8_t>& mask, bool keepMarked);
    // Keeps texture faces in order; nothing renumbered.
    void filterTexFaces(const std::vector<uint8_t>& mask, bool keepMarked);

    // ---- repair ----
    // Texture pages and face cameras at or beyond these are damaged values
    // (a page count taken from them would drive huge allocations).
    static constexpr int32_t kTexturePageLimit = 65536;
    static constexpr uint32_t kFaceCameraLimit = 1u << 24;
    // Brings the mesh into the state every other operation assumes: optional
    // per-face arrays absent or one per face, indices in range, positions
    // finite, pages in [0, kTexturePageLimit), cameras below
    // kFaceCameraLimit; bad indices become 0. One "Warning: " line per kind
    // of fix on standard output; never throws.
    void repair();

    // ---- cropping (in place; faces crossing the boundary are split) ----
    // Keeps the inside of the box (inverted: the outside); vertices within
    // threshold of the boundary count as lying on it.
    void cropToRegion(const OrientedBox& box, double threshold, bool inverted);
    // Removes the part where n.p - d < 0.
    void cutByPlane(const vector3<double>& n, double d, double threshold);
    // Keeps what projects inside an outer polygon of the region and outside
    // every hole (mesh_crop_shapes.h).
    template <class Region, class Transformer>
    void cropToShapes(const Region& region, const Transformer& transformer, double threshold);
    template <class Transformer>
    void cropToPolygons(const std::vector<std::vector<vector2<double>>>& rings, bool removeInside,
                        const Transformer& transformer, double threshold);

private:
    std::vector<uint32_t> faceCameras_;
    ColorArray colors_;
    bool hasVertexConfidence_ = false;
};

using MeshPtr = std::shared_ptr<Mesh>;

} // namespace omb

#include "document/mesh/mesh_transformed_impl.h"
