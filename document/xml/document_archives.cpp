#include "document/xml/document_archives.h"

#include <fcntl.h>
#include <unistd.h>

#include <mutex>
#include <stdexcept>

#include "base/errors.h"
#include "base/fs/file_basics.h"
#include "base/fs/file_ops.h"
#include "base/fs/file_query.h"
#include "base/fs/path.h"
#include "base/io/zip_reader.h"
#include "base/io/zip_writer.h"
#include "base/xml/xml_io.h"
#include "document/asset.h"
#include "document/chunk.h"
#include "document/document_io.h"
#include "document/frame.h"
#include "document/workspace/workspace.h"
#include "document/xml/chunk_element.h"
#include "document/xml/document_element.h"

namespace omb {

namespace {

// Blocks the object's signals for a scope, restoring the earlier state.
class SignalBlock {
public:
    explicit SignalBlock(Object& object) : object_(object), previous_(object.setSignalsBlocked(true)) {}
    ~SignalBlock() { object_.setSignalsBlocked(previous_); }
    SignalBlock(const SignalBlock&) = delete;
    SignalBlock& operator=(const SignalBlock&) = delete;

private:
    Object& object_;
    bool previous_;
};

XmlElementPtr readDocXml(const std::string& path)
{
    ZipReader zip;
    zip.open(path);
    std::string text;
    zip.readFile("doc.xml", text);
    zip.close();
    return parseXml(text);
}

void checkRoot(DocumentWriteContext& context, const XmlElement& root, const char* name)
{
    if (root.name() != name) throw std::runtime_error("Invalid document");
    const DocumentVersion version = DocumentVersion::parse(root.attribute("version", std::string()));
    checkProjectVersion(version);
    context.documentVersion = version;
}

void syncFile(const std::string& path)
{
    const int fd = ::open(forwardSlashes(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// The project's data folder of a chunk: its workspace's, else the folder
// above the chunk's own folder.
std::string dataFolderOf(const std::shared_ptr<Chunk>& chunk, const std::string& chunkPath)
{
    if (chunk)
        if (const auto workspace = chunk->workspace())
            if (const std::string d = workspace->dataFolder(); !d.empty()) return d;
    const std::string folder = parentDirectory(chunkPath);
    return folder.empty() ? std::string() : parentDirectory(folder);
}

class DocumentXmlIO : public DocumentIO {
public:
    void readChunk(DocumentWriteContext& context, const std::shared_ptr<Chunk>& chunk, const std::string& path,
                   const ProgressCallback& progress) override
    {
        readChunkArchive(context, chunk, path, progress);
    }
    void writeChunk(DocumentWriteContext& context, const std::shared_ptr<Chunk>& chunk, const std::string& path,
                    const ProgressCallback& progress) override
    {
        writeChunkArchive(context, chunk, path, progress);
    }
    void readFrame(DocumentWriteContext& context, const std::shared_ptr<Chunk>&, const std::shared_ptr<Frame>& frame,
                   const std::string& path) override
    {
        readFrameArchive(context, frame, path, ProgressCallback());
    }
    void writeFrame(DocumentWriteContext& context, const std::shared_ptr<Chunk>&, const std::shared_ptr<Frame>& frame,
                    const std::string& path, const ProgressCallback& progress) override
    {
        writeFrameArchive(context, frame, path, progress);
    }
};

} // namespace

void writeDocArchive(const std::string& path, const XmlElement& root)
{
    const std::string temporary = path + ".tmp";
    // A leftover of an earlier failed save is never taken for this one;
    // whatever lies there goes, a link without following it (writing through
    // a link would write its target and leave the archive a link).
    removeFile(temporary);
    try {
        ZipWriter zip;
        zip.create(temporary);
        zip.writeFile("doc.xml", writeXml(root), true);
        zip.close();
        syncFile(temporary);
        replaceFile(path, temporary);
    } catch (...) {
        removeFile(temporary);
        throw;
    }
}

// ---- reading ----

void readDocumentArchive(DocumentWriteContext& context, const std::shared_ptr<Workspace>& workspace,
                         const std::string& path, const ProgressCallback&)
{
    if (workspace->isLoaded()) return;
    const XmlElementPtr root = readDocXml(path);
    context.dataFolder = parentDirectory(path);
    readDocumentRoot(context, workspace, *root);
    workspace->setLoaded(true);
    workspace->setModified(false, false);
}

void readChunkArchive(DocumentWriteContext& context, const std::shared_ptr<Chunk>& chunk, const std::string& path,
                      const ProgressCallback&)
{
    if (chunk->isLoaded()) return;
    const XmlElementPtr root = readDocXml(path);
    if (context.dataFolder.empty()) context.dataFolder = dataFolderOf(chunk, path);
    readChunkRoot(context, chunk, *root);
    chunk->setLoaded(true);
    chunk->setModifiedFlag(false, false);
}

void readFrameArchive(DocumentWriteContext& context, const std::shared_ptr<Frame>& frame, const std::string& path,
                      const ProgressCallback&)
{
    if (frame->isLoaded()) return;
    const XmlElementPtr root = readDocXml(path);
    if (context.dataFolder.empty()) {
        const auto chunk = frame->chunk();
        context.dataFolder = dataFolderOf(chunk, chunk ? chunk->path() : parentDirectory(path));
    }
    readFrameRoot(context, frame, *root, path);
    frame->setLoaded(true);
    frame->markDataModified(false);
}

void readDocumentRoot(DocumentWriteContext& context, const std::shared_ptr<Workspace>& workspace,
                      const XmlElement& root)
{
    checkRoot(context, root, "document");
    SignalBlock block(*workspace);
    readDocument(context, &root, workspace);
}

void readChunkRoot(DocumentWriteContext& context, const std::shared_ptr<Chunk>& chunk, const XmlElement& root)
{
    checkRoot(context, root, "chunk");
    SignalBlock block(*chunk);
    readChunk(context, &root, chunk);
}

void readFrameRoot(DocumentWriteContext& context, const std::shared_ptr<Frame>& frame, const XmlElement& root,
                   const std::string& path)
{
    checkRoot(context, root, "frame");
    SignalBlock block(*frame);
    readFrame(context, &root, frame, path);
}

// ---- writing ----

void writeDocumentArchive(DocumentWriteContext& context, const std::shared_ptr<Workspace>& workspace,
                          const std::string& path, const ProgressCallback& progress)
{
    if (!workspace->isLoaded()) return;
    const std::string folder = parentDirectory(path);
    createDirectories(folder);
    const auto chunks = workspace->loadedChunks();
    for (size_t n = 0; n < chunks.size(); ++n) {
        const ProgressAdaptor part(progress, 100.0 * n / chunks.size(), 100.0 * (n + 1) / chunks.size());
        chunks[n]->save(folder + "/" + std::to_string(chunks[n]->key()) + "/chunk.zip", part);
        progress.progress(100.0 * (n + 1) / chunks.size());
    }
    if (path != workspace->documentPath() || workspace->isModified(false)) {
        workspace->updateSavedInfo();
        const XmlElementPtr root = XmlElement::create("document");
        writeDocumentRoot(context, workspace, *root, path);
        writeDocArchive(path, *root);
        workspace->setDocumentPath(path);
        workspace->setModified(false, false);
    }
}

void writeChunkArchive(DocumentWriteContext& context, const std::shared_ptr<Chunk>& chunk, const std::string& path,
                       const ProgressCallback& progress)
{
    if (!chunk->isLoaded()) return;
    const std::string folder = parentDirectory(path);
    createDirectories(folder);
    if (context.includes(DocumentSection::FrameContents)) {
        const auto frames = chunk->loadedFrames();
        for (size_t n = 0; n < frames.size(); ++n) {
            const ProgressAdaptor part(progress, 100.0 * n / frames.size(), 100.0 * (n + 1) / frames.size());
            const std::string frameFolder = folder + "/" + std::to_string(frames[n]->key());
            createDirectories(frameFolder);
            frames[n]->save(frameFolder + "/frame.zip", part);
            progress.progress(100.0 * (n + 1) / frames.size());
        }
    }
    if (path != chunk->path() || chunk->isModified(false)) {
        const std::set<int> kept = context.sections;
        if (context.sections.empty())
            for (int s = 0; s <= 20; ++s) context.sections.insert(s);
        if (context.sections.count(DocumentSection::FrameContents)) {
            context.sections.erase(DocumentSection::FrameContents);
            context.sections.insert(DocumentSection::FrameList);
        }
        try {
            chunk->updateSavedInfo();
            const XmlElementPtr root = XmlElement::create("chunk");
            writeChunkRoot(context, chunk, *root, path);
            writeDocArchive(path, *root);
        } catch (...) {
            context.sections = kept;
            throw;
        }
        context.sections = kept;
        chunk->setPath(path);
        chunk->setModifiedFlag(false, false);
    }
}

void writeFrameArchive(DocumentWriteContext& context, const std::shared_ptr<Frame>& frame, const std::string& path,
                       const ProgressCallback&)
{
    if (!context.includes(DocumentSection::FrameContents) || !frame->isLoaded()) return;
    createDirectories(parentDirectory(path));
    // A frame saved to a new place must carry its archive there: its chunk
    // names the new path, so the archive is written even when nothing else
    // changed.
    const bool moved = path != frame->path();
    frame->setPath(path);
    for (const auto& asset : frame->allAssets()) {
        const int type = asset->typeIndex();
        int section = -1;
        switch (type) {
        case 29: section = DocumentSection::Masks; break;
        case 30: section = DocumentSection::DepthMaps; break;
        case 31: section = DocumentSection::Thumbnails; break;
        case 22: section = DocumentSection::PointClouds; break;
        case 21: section = DocumentSection::TiePoints; break;
        case 23: section = DocumentSection::Models; break;
        case 25: section = DocumentSection::TiledModels; break;
        case 26: section = DocumentSection::Elevations; break;
        case 27: section = DocumentSection::Orthomosaics; break;
        case 19: section = DocumentSection::Shapes; break;
        case 36: section = DocumentSection::Trajectories; break;
        default: break;
        }
        if (section >= 0 && !context.sections.empty() && !context.sections.count(section)) continue;
        asset->save();
    }
    if (frame->isModified() || moved) {
        frame->updateSavedInfo();
        const XmlElementPtr root = XmlElement::create("frame");
        writeFrameRoot(context, frame, *root, path);
        writeDocArchive(path, *root);
        frame->markDataModified(false);
    }
}

void writeDocumentRoot(DocumentWriteContext& context, const std::shared_ptr<Workspace>& workspace, XmlElement& root,
                       const std::string& path)
{
    context.requiredVersion = DocumentVersion();
    root.setName("document");
    writeDocument(context, &root, workspace, path);
    root.setAttribute("version", context.requiredVersion.text());
}

void writeChunkRoot(DocumentWriteContext& context, const std::shared_ptr<Chunk>& chunk, XmlElement& root,
                    const std::string& path)
{
    context.requiredVersion = DocumentVersion();
    root.setName("chunk");
    writeChunk(context, &root, chunk, path);
    root.setAttribute("version", context.requiredVersion.text());
}

void writeFrameRoot(DocumentWriteContext& context, const std::shared_ptr<Frame>& frame, XmlElement& root,
                    const std::string& path)
{
    context.requiredVersion = DocumentVersion();
    root.setName("frame");
    writeFrame(context, &root, frame, path);
    root.setAttribute("version", context.requiredVersion.text());
}

std::shared_ptr<DocumentIO> documentXmlIO()
{
    static const std::shared_ptr<DocumentIO> io = std::make_shared<DocumentXmlIO>();
    return io;
}

} // namespace omb
