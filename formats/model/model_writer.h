#pragma once
// ModelWriter: the base of every mesh writer. It holds what a caller can say
// about one export (attributes to write, text or binary, texture file format,
// a coordinate transformer, cameras, markers, a comment, a reference point)
// and the export of the texture pages beside the model file. Every output
// file goes to the WriteTarget: an open archive, else an in-memory FileMap,
// else files on disk under the given path.
//
// A writer serves one export on one thread; the Model is only read. Write
// operations answer false for a failed write and let exceptions of streams,
// archives and encoders pass.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/geom/matrix.h"
#include "base/geom/vector.h"
#include "base/progress/progress_callback.h"
#include "document/mesh/model.h"
#include "tasks/custom_types.h"

namespace omb {

class CoordinateTransformer;
class ZipWriter;

// Output files by name.
using FileMap = std::map<std::string, std::string>;

// Adds a copy of the contents under the name; false, leaving the map as it
// was, when the name is already present.
bool addMemoryFile(FileMap& files, const std::string& name, const std::string& contents);

struct WriteTarget {
    FileMap* files = nullptr;
    ZipWriter* archive = nullptr;
};

class ModelWriter {
public:
    enum Feature : int {
        FeatureText = 0x1,
        FeatureBinary = 0x2,
        FeatureTexture = 0x4,
        FeatureCameras = 0x8,
        FeatureMarkers = 0x10,
        FeatureNormals = 0x20,
        FeatureColors = 0x40,
        FeatureConfidence = 0x80,
        FeatureComment = 0x100,
        FeatureUdim = 0x200,
        FeatureColors8bit = 0x400,
        FeatureNormalMap = 0x800,
        FeatureOcclusionMap = 0x1000,
        FeatureEmbedTexture = 0x2000,
        FeatureDisplacementMap = 0x4000,
    };

    struct Camera {
        std::string label;
        uint64_t width = 0;
        uint64_t height = 0;
        double sensorWidth = 0;  // millimetres
        double sensorHeight = 0;
        double focalLength = 0;
        matrix4x4<double> transform = matrix4x4<double>::identity(); // camera to model
    };

    struct Marker {
        std::string label;
        vector3<double> position;
    };

    ModelWriter() = default;
    virtual ~ModelWriter();

    // The Feature bits of the format; the base has none.
    virtual int supportedFeatures() const;
    // Writes the model under path (a file path, an entry name or a map key).
    // The base writes nothing and returns false.
    virtual bool write(const Model& model, const WriteTarget& target, const std::string& path,
                       const ProgressCallback& progress);
    // write() with a target holding only the map, the archive, or nothing.
    virtual bool writeToMemory(const Model& model, FileMap* files, const std::string& name,
                               const ProgressCallback& progress);
    virtual bool writeEntry(const Model& model, ZipWriter* archive, const std::string& name,
                            const ProgressCallback& progress);
    virtual bool writeFile(const Model& model, const std::string& path, const ProgressCallback& progress);

    void addCamera(const Camera& camera) { cameras.push_back(camera); }
    void addMarker(const vector3<double>& position, const std::string& label) { markers.push_back({label, position}); }
    void setLocation(double lat, double lon, double alt)
    {
        latitude = lat;
        longitude = lon;
        altitude = alt;
    }

    // The texture files of the model beside path: the diffuse pages, and the
    // normal, occlusion and displacement maps the format declares. True
    // when there is nothing to write.
    bool writeTextures(const Model& model, const WriteTarget& target, const std::string& path,
                       const ProgressCallback& progress);
    bool writeTexturePages(const Model& model, int type, const WriteTarget& target, const std::string& path,
                           const ProgressCallback& progress);
    // One page in the format of the name's extension (re-encoded unless it
    // already is in it with alpha kept); false for an empty page, a name
    // without an image extension, or a map that already holds the name.
    bool writeTexturePage(const Model& model, int type, uint64_t page, const WriteTarget& target,
                          const std::string& name);
    // stem + type suffix ("_normal", "_occlusion", "_displacement") + page
    // number + the extension of textureFormat; "" when that has none. The
    // stem is the path without the last extension of its file name.
    std::string textureFileName(const std::string& path, uint64_t page, int type) const;
    // The file-name part of a path.
    static std::string fileName(const std::string& path);
    // The triangles fan out from polygons of faceSize corners, as readers
    // store polygons (texture faces included when there is one per face).
    static bool canWritePolygons(const Model& model, int faceSize);
    // (page mod 10, page div 10) for page > 0, else (0, 0).
    static std::pair<int, int> udimTile(int page);

    // Not owned; null writes internal coordinates unchanged.
    const CoordinateTransformer* transformer = nullptr;
    bool saveNormals = false;
    bool saveColors = true;
    bool saveConfidence = false;
    bool saveFaceCameras = false;
    bool saveUV = true;
    bool saveUdim = false;
    bool saveAlpha = false;
    bool embedTexture = false;
    bool colorsRgb8bit = false;
    bool binary = true;
    // Cleared by writers that had to write polygons as triangles.
    bool polygonsKept = true;
    int32_t precision = 6;
    std::string comment;
    std::vector<Camera> cameras;
    std::vector<Marker> markers;
    double latitude = 0;
    double longitude = 0;
    double altitude = 0;
    // Default view for formats that store one.
    GLViewpoint viewpoint;
    // Image format code of texture files written beside the model; 0 writes none.
    int32_t textureFormat = 0;
    std::string pageSeparator;
    int32_t textureQuality = 90;
};

// The path without the last extension of its file name ("a.b/c.obj" gives
// "a.b/c"; a dot in a folder name is not an extension).
std::string pathWithoutExtension(const std::string& path);

// A new writer of the ModelFormat code with the base defaults, or null for a
// code whose writer this build has not.
std::unique_ptr<ModelWriter> createModelWriter(int code);

// Writes a text or binary file to the target: an archive entry (compressed),
// a map entry (false when the name exists) or a file on disk (false when the
// stream fails). fill writes the contents into the stream it is given.
template <class Fill>
bool writeToTarget(const WriteTarget& target, const std::string& path, bool binaryFile, Fill&& fill);

} // namespace omb

#include "formats/model/model_writer_impl.h"
