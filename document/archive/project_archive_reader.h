#pragma once
// ProjectArchiveReader: opens a single-file project archive into a
// workspace. The document stage rebuilds chunks, frames and models from
// "doc.xml" in any of its schema versions and queues the entries it names;
// the data stage then reads the meshes and texture pages.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/progress/progress_callback.h"
#include "base/xml/xml_element.h"
#include "document/archive/project_archive_writer.h"
#include "document/xml/document_context.h"

namespace omb {

class Chunk;
class Frame;
class Workspace;
class ZipReader;

class ProjectArchiveReader {
public:
    explicit ProjectArchiveReader(std::shared_ptr<Workspace> workspace);

    // Clears the workspace and reads the archive into it. Failures are
    // exceptions: "Can't open archive: ", "Can't find file: ", "Invalid
    // project file", "Unsupported project version", "Can't load model",
    // "Invalid <element>.<attribute>: <value>" for references to nothing.
    void load(const std::string& path, const ProgressCallback& progress);

    // The document stage on a parsed root.
    void readDocument(const XmlElement& root);
    void readChunk(const XmlElement& element, const std::shared_ptr<Chunk>& chunk);
    void readFrames(const XmlElement& element, const std::shared_ptr<Chunk>& chunk);
    void readChunkModels(const XmlElement& element, const std::shared_ptr<Chunk>& chunk);
    void readModel(const XmlElement& element, const std::shared_ptr<Frame>& frame);
    // The frame at the index, adding frames up to it; the index must stay
    // below limit (the number of frames the document names).
    std::shared_ptr<Frame> frameAt(const std::shared_ptr<Chunk>& chunk, size_t index, size_t limit);

    DocumentVersion version() const { return version_; }
    const std::vector<PendingModel>& pendingModels() const { return models_; }

private:
    std::shared_ptr<Chunk> newChunk(const std::string& label);
    void warnLeftOut(const XmlElement& element, const std::string& where);
    uint64_t entrySize(ZipReader& zip, const std::string& name) const;
    void loadModels(ZipReader& zip, double& done, double total, const ProgressCallback& progress);
    void finish();

    std::shared_ptr<Workspace> workspace_;
    std::string archivePath_;
    uint64_t archiveSize_ = 0;
    DocumentVersion version_;
    std::vector<std::shared_ptr<Chunk>> chunks_;
    std::shared_ptr<Chunk> activeChunk_;
    std::vector<PendingModel> models_;
    DocumentWriteContext context_;
};

} // namespace omb
