#pragma once
// Colour statistics over the mesh: the average colour of each face in its
// page, the dominant colour of the model and a smooth colour per vertex.

#include <cstdint>
#include <vector>

#include "base/geom/vector.h"
#include "delighting/engine/delighting_context.h"

namespace omb {

// Sums of the first three channels of the texels one face covers.
struct FaceColorSum {
    explicit FaceColorSum(const typed_image<float>* image_) : image(image_) {}

    const typed_image<float>* image;
    double sums[3] = {0.0, 0.0, 0.0};
    uint64_t count = 0;

    // Adds texel (x, y) (raster row: image row H - 1 - y).
    void add(int32_t x, int32_t y)
    {
        const float* t = &image->at(static_cast<uint64_t>(x), image->height() - 1 - static_cast<uint64_t>(y));
        sums[0] += t[0];
        sums[1] += t[1];
        sums[2] += t[2];
        ++count;
    }
};

// The mean of the texels texture face `face` reaches in its page (the
// texels of rasterizeFace: a face smaller than a texel reads the texel
// holding its centre); kUnsetColor when its page is missing, it reaches no
// texel (zero area) or it is not drawable. The sums are kept in double so
// that a face covering millions of texels averages correctly.
vector3<float> faceAverageColor(DelightingContext& ctx, uint64_t face, const PageImages& pages);

// faceAverageColor of every texture face, faces in parallel; reports the
// stage by faces when one is given.
std::vector<vector3<float>> faceAverageColors(DelightingContext& ctx, const PageImages& pages,
                                              StageProgress* stage);

// Luminance 0.21 red + 0.72 green + 0.07 blue (in double, taken as float).
float delightLuminance(const vector3<float>& c);

// The dominant colour of the model: the mean of the face averages weighted
// by (1 - |luminance - target|)^4, so that faces near the target luminance
// count most; faces without colour (kUnsetColor) take no part; (0, 0, 0)
// without a face of colour. Reports "Obtaining dominant
// color" with one step per texture face and the context's stage weight.
vector3<float> dominantColor(DelightingContext& ctx, const PageImages& pages, float target);
// The weighted mean alone, without a stage.
vector3<float> weightedDominantColor(const std::vector<vector3<float>>& averages, float target);
// The same from face averages computed before (the stage is still reported).
vector3<float> dominantColorOfAverages(DelightingContext& ctx, const std::vector<vector3<float>>& averages,
                                       float target);

// A set of face indices for the neighbourhood search: membership by stamp,
// so that clearing costs nothing; faces in insertion order.
struct FaceSet {
    std::vector<uint32_t> faces;
    std::vector<uint32_t> stamp; // one per mesh face
    uint32_t mark = 1;

    explicit FaceSet(uint64_t faceCount = 0) : stamp(faceCount, 0u) {}
    void clear();
    bool contains(uint32_t f) const { return stamp[f] == mark; }
    void insert(uint32_t f)
    {
        stamp[f] = mark;
        faces.push_back(f);
    }
};

// What the neighbourhood search walks: the mesh faces, the incident faces of
// every vertex (incidentFaces[incidentOffsets[v] .. incidentOffsets[v + 1]))
// and the centroid of every face.
struct FaceNeighbourhood {
    const Mesh* mesh = nullptr;
    const std::vector<uint64_t>* incidentOffsets = nullptr;
    const std::vector<uint32_t>* incidentFaces = nullptr;
    const std::vector<vector3<float>>* centroids = nullptr;
};

// Adds to `set` the faces reachable from vertex q through faces whose
// centroid lies strictly within `radius` of `centre`: for each face around q
// in order that is new and near enough, insert it and search on from each of
// its vertices other than q one level deeper; levels beyond 50 stop.
void collectFacesWithinRadius(float radius, const vector3<float>& centre, uint32_t q, FaceSet& set,
                              const FaceNeighbourhood& tables, int depth);

// One colour per vertex: the face averages of the faces within radiusFactor
// times the vertex's one-ring reach, weighted by how much each face's normal
// agrees with the vertex normal (faces without colour take no part);
// kUnsetColor for a vertex without such faces.
// Vertices in parallel; reports "Filling average vertex colors" with one step
// per vertex and the context's stage weight.
std::vector<vector3<float>> fillAverageVertexColors(DelightingContext& ctx, const PageImages& pages,
                                                    float radiusFactor);
std::vector<vector3<float>> fillAverageVertexColorsOfAverages(DelightingContext& ctx,
                                                              const std::vector<vector3<float>>& averages,
                                                              float radiusFactor);

} // namespace omb
