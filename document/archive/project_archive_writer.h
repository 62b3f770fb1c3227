#pragma once
// ProjectArchiveWriter: writes a whole workspace as one zip file, the
// single-file project archive. "doc.xml" comes first and describes the
// chunks, their frames and models in one of fifteen schema versions; the
// meshes and texture pages follow as flat entries named from the document.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/progress/progress_callback.h"
#include "base/xml/xml_element.h"
#include "document/xml/document_context.h"

namespace omb {

class Chunk;
class CoordinateSystem;
class Frame;
class MeshModel;
class Workspace;

// A model element tied to its entries: the mesh entry and, per texture key,
// the page entries by page index.
struct PendingModel {
    std::string meshEntry;
    std::map<int, std::map<uint64_t, std::string>> pageEntries;
    std::shared_ptr<MeshModel> model;
};

class ProjectArchiveWriter {
public:
    ProjectArchiveWriter();

    // One of 0.8.5, 0.9.0, 0.9.1, 1.0.0 to 1.8.0, 2.0.0, 2.1.0, 2.2.0;
    // false (target unchanged) for any other text.
    bool setVersion(const std::string& version);
    DocumentVersion version() const { return version_; }
    void setAbsolutePaths(bool absolute) { absolutePaths_ = absolute; }
    void setCompressionLevel(int level) { compressionLevel_ = level; }
    void setWriteMarkers(bool write) { writeMarkers_ = write; }
    // Empty: every chunk.
    void setChunkKeys(const std::set<int>& keys) { chunkKeys_ = keys; }

    // Builds the document, then writes the archive at path in one pass.
    // False when a mesh could not be written. Content that the target
    // version cannot hold fails with std::runtime_error "Can't save ...";
    // texture maps that an old target leaves out are named on a
    // "Warning: " line.
    bool save(const std::shared_ptr<Workspace>& workspace, const std::string& path, const ProgressCallback& progress);

    // The chunk level of the document; fills the pending models.
    void writeChunks(XmlElement& document, const std::shared_ptr<Workspace>& workspace, const std::string& path);
    void writeFrames(XmlElement& chunkElement, const std::shared_ptr<Chunk>& chunk, const std::string& path);
    // The body of one model element.
    void writeModel(XmlElement& element, const std::shared_ptr<MeshModel>& model);
    // The chunk-level model element of targets below 1.1.0.
    void writeChunkModels(XmlElement& chunkElement, const std::shared_ptr<Chunk>& chunk);

    // The "ground_control" element of targets below 1.1.0: the chunk's
    // coordinate system and its reference accuracies.
    void writeGroundControl(XmlElement& chunkElement, const std::shared_ptr<Chunk>& chunk);
    // A "crs" child naming the system by its authority text and its WKT.
    void writeCoordinateSystem(XmlElement& parent, const CoordinateSystem& crs);

    const std::vector<PendingModel>& pendingModels() const { return models_; }

private:
    void checkContent(const std::shared_ptr<Chunk>& chunk) const;
    void writeOlderChunk(XmlElement& element, const std::shared_ptr<Chunk>& chunk, bool active);
    void writeChunk(XmlElement& element, const std::shared_ptr<Chunk>& chunk, const std::string& path);

    DocumentVersion version_{2, 2, 0};
    bool absolutePaths_ = false;
    int compressionLevel_ = 6;
    std::set<int> chunkKeys_;
    bool writeMarkers_ = true;
    std::vector<PendingModel> models_;
    int modelCounter_ = 0;
    DocumentWriteContext context_;
};

} // namespace omb
