// The "document" root of "project.zip": the chunk list with the paths of
// the chunk archives, the geoid files and the document metadata.

#include "document/xml/document_element.h"

#include "base/fs/relative_path.h"
#include "crs/coordinate_operation_context.h"
#include "document/chunk.h"
#include "document/workspace/workspace.h"
#include "document/xml/elements.h"

namespace omb {

bool readDocument(DocumentWriteContext& context, const XmlElement* root, const std::shared_ptr<Workspace>& workspace)
{
    if (!root || !workspace) return false;
    if (const XmlElement* chunks = root->findChild("chunks")) readChunks(context, *chunks, workspace);
    if (const XmlElement* geoids = root->findChild("geoids")) readGeoids(context, *geoids, workspace);
    if (const XmlElement* meta = root->findChild("meta")) workspace->assignMeta(readMetaData(meta));
    return true;
}

bool writeDocument(DocumentWriteContext& context, XmlElement* root, const std::shared_ptr<Workspace>& workspace,
                   const std::string& basePath)
{
    if (!root || !workspace) return false;
    context.requireVersion({1, 2, 0});
    const auto grids = workspace->geoids();
    if (grids && !grids->grids().empty()) context.requireVersion({2, 2, 0});
    writeChunks(context, root, workspace, basePath);
    writeGeoids(context, root, workspace, basePath);
    writeMetaData(root, workspace->meta());
    return true;
}

std::vector<std::shared_ptr<Chunk>> readChunks(DocumentWriteContext& context, const XmlElement& element,
                                               const std::shared_ptr<Workspace>& workspace)
{
    std::vector<std::shared_ptr<Chunk>> result;
    context.chunkKeys.clear();
    const int nextId = keyAttribute(element, "chunks", "next_id", -1);
    const int activeId = keyAttribute(element, "chunks", "active_id", -1);
    if (nextId >= 0) workspace->setNextKey(nextId);
    const std::string documentPath = workspace->documentPath();
    for (const XmlElement* child : element.findChildren("chunk")) {
        const int id = keyAttribute(*child, "chunk", "id", -1);
        std::shared_ptr<Chunk> chunk;
        if (id >= 0) {
            chunk = workspace->chunk(id);
            if (!chunk) chunk = workspace->addChunkWithKey(id);
        }
        if (!chunk) chunk = workspace->addChunk();
        const std::string path = child->attribute("path", std::string());
        if (!path.empty()) {
            const std::string resolved = makeAbsoluteLocation(path, documentPath, false);
            // The chunk's archive and folder are written and removed later:
            // they must lie in this project's folder.
            requirePathInside(resolved, context.dataFolder, "chunk.path");
            chunk->setPath(resolved);
            chunk->setLoaded(false);
            chunk->setModifiedFlag(false, false);
        }
        result.push_back(chunk);
        context.chunkKeys.insert(chunk->key());
    }
    std::set<int> missing;
    for (int key : workspace->chunkKeys())
        if (!context.chunkKeys.count(key)) missing.insert(key);
    if (!missing.empty()) workspace->removeChunks(missing);
    if (activeId >= 0) workspace->setActiveKey(activeId);
    return result;
}

XmlElement* writeChunks(DocumentWriteContext&, XmlElement* root, const std::shared_ptr<Workspace>& workspace,
                        const std::string& basePath)
{
    if (!root || !workspace) return nullptr;
    XmlElement* element = root->addChild("chunks");
    element->setAttribute("next_id", std::to_string(workspace->nextChunkKey()));
    if (workspace->activeChunkKey() != -1) element->setAttribute("active_id", std::to_string(workspace->activeChunkKey()));
    for (const auto& chunk : workspace->chunks()) {
        XmlElement* c = element->addChild("chunk");
        c->setAttribute("id", std::to_string(chunk->key()));
        if (!basePath.empty()) c->setAttribute("path", makeRelativePath(chunk->path(), basePath, false));
    }
    return element;
}

void readGeoids(DocumentWriteContext&, const XmlElement& element, const std::shared_ptr<Workspace>& workspace)
{
    auto context = std::make_shared<CoordinateOperationContext>();
    const std::string documentPath = workspace->documentPath();
    for (const XmlElement* child : element.findChildren("geoid")) {
        const std::string path = child->attribute("path", std::string());
        if (path.empty()) continue;
        context->addGrid(makeAbsoluteLocation(path, documentPath, false));
    }
    workspace->setGeoids(context);
}

XmlElement* writeGeoids(DocumentWriteContext&, XmlElement* root, const std::shared_ptr<Workspace>& workspace,
                        const std::string& basePath)
{
    const auto grids = workspace->geoids();
    if (!root || !grids || grids->grids().empty()) return nullptr;
    XmlElement* element = root->addChild("geoids");
    for (const std::string& path : grids->gridPaths())
        element->addChild("geoid")->setAttribute("path", makeRelativePath(path, basePath, false));
    return element;
}

} // namespace omb
