#pragma once
// The state of one doc.xml read or write (DocumentWriteContext), the schema
// version of a document (DocumentVersion) and the version gate that every
// document reader passes before it reads anything.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace omb {

class Chunk;

// Four parts, -1 for a part that is absent; compared part by part.
struct DocumentVersion {
    int32_t major = -1;
    int32_t minor = -1;
    int32_t patch = -1;
    int32_t build = -1;

    constexpr DocumentVersion() = default;
    constexpr DocumentVersion(int32_t a, int32_t b, int32_t c, int32_t d = -1) : major(a), minor(b), patch(c), build(d) {}

    // The text split at "."; the first four pieces read as leading decimal
    // integers. An empty text, or one whose first piece holds no number,
    // gives a version with every part absent.
    static DocumentVersion parse(const std::string& text);
    // major.minor.patch up to the first absent part; empty when major is absent.
    std::string text() const;
    bool isValid() const { return major >= 0; }
    friend constexpr auto operator<=>(const DocumentVersion&, const DocumentVersion&) = default;
};

// Kinds of chunk and frame content that a section filter admits.
namespace DocumentSection {
enum : int {
    FrameContents = 0,
    FrameList = 1,
    Cameras = 2,
    Sensors = 3,
    Markers = 4,
    Scalebars = 5,
    Images = 6,
    Masks = 7,
    DepthMaps = 8,
    Thumbnails = 9,
    PointClouds = 10,
    TiePoints = 11,
    Models = 12,
    TiledModels = 13,
    Elevations = 14,
    Orthomosaics = 15,
    Shapes = 16,
    Contours = 17,
    CameraTracks = 18,
    Components = 19,
    Trajectories = 20,
};
}

// A fiducial mark read inside a sensor element.
struct PendingFiducial {
    std::string label;
    double x = 0;
    double y = 0;
};

struct DocumentWriteContext {
    std::set<int> chunkKeys;
    std::set<int> frameKeys;
    std::set<int> sensorKeys;
    std::set<int> cameraKeys;
    std::set<int> cameraGroupKeys;
    std::set<int> markerKeys;
    std::set<int> markerGroupKeys;
    std::set<int> scalebarKeys;
    std::set<int> scalebarGroupKeys;
    std::set<int> componentKeys;
    std::map<int, std::vector<PendingFiducial>> pendingFiducials;
    // camera key -> (asset type index, asset key) of the point cloud it names
    std::map<int, std::pair<int, int>> pendingCameraLinks;
    // Empty: every section.
    std::set<int> sections;
    DocumentVersion documentVersion{2, 3, 2};
    DocumentVersion requiredVersion;
    // The project's data folder: stored paths that resolve outside it are
    // refused. Empty when the document belongs to no project folder.
    std::string dataFolder;

    bool includes(int section) const { return sections.empty() || sections.count(section) != 0; }
    void requireVersion(const DocumentVersion& version);
    void setSections(const std::set<int>& s)
    {
        if (&s != &sections) sections = s;
    }
    void setDocumentVersion(const DocumentVersion& version) { documentVersion = version; }
    // Links each pending camera to the point cloud it names, when both exist.
    void resolveCameraLinks(Chunk& chunk);
};

// The highest version that the document writers stamp.
constexpr DocumentVersion kHighestWrittenDocumentVersion{2, 3, 0};

// The highest document version that the readers accept (initially 2.3.2).
DocumentVersion supportedDocumentVersion();
// Never below kHighestWrittenDocumentVersion: the application's start-up
// limit cannot make the program refuse documents it writes itself.
void setSupportedDocumentVersion(const DocumentVersion& version);
// A version above the maximum prints "Software version <v> or later is
// required to open this file." and throws std::runtime_error
// "Unsupported project version"; a version without major part passes.
void checkProjectVersion(const std::string& version);
void checkProjectVersion(const DocumentVersion& version);
void checkProjectVersion(const DocumentVersion& version, const DocumentVersion& maximum);
// The gate of the single-file project archive: always against 2.3.2.
void checkDocumentVersion(const DocumentVersion& version);


} // namespace omb
