#include "document/archive/project_archive_reader.h"

#include <cstdlib>
#include <stdexcept>

#include "base/errors.h"
#include "base/failure.h"
#include "base/fs/file_basics.h"
#include "base/io/zip_reader.h"
#include "base/xml/xml_io.h"
#include "crs/coordinate_system.h"
#include "document/asset.h"
#include "document/asset_base.h"
#include "document/chunk.h"
#include "document/frame.h"
#include "document/frame_objects.h"
#include "document/mesh/mesh_entry_codec.h"
#include "document/mesh/mesh_model.h"
#include "document/mesh/texture.h"
#include "document/workspace/workspace.h"
#include "document/xml/chunk_element.h"
#include "document/xml/chunk_settings_elements.h"
#include "document/xml/elements.h"
#include "document/xml/value_elements.h"
#include "image/io/image_format.h"

namespace omb {

namespace {

// Content of the older schema that this program does not model.
bool leftOutElement(const std::string& name)
{
    static const char* const names[] = {"scalebars",      "stations",   "photo_set",
                                        "structure",   "point_cloud",    "depth_maps", "dense_cloud",
                                        "chessboard",  "masks",      "trajectory",
                                        "thumbnails"};
    for (const char* n : names)
        if (name == n) return true;
    return false;
}

} // namespace

ProjectArchiveReader::ProjectArchiveReader(std::shared_ptr<Workspace> workspace) : workspace_(std::move(workspace)) {}

uint64_t ProjectArchiveReader::entrySize(ZipReader& zip, const std::string& name) const
{
    const uint64_t size = zip.fileSize(name);
    // Deflate expands at most 1032 times: a size above that cannot be true
    // and would only size a buffer no content fills.
    if (size / 1032 > archiveSize_ + 65536)
        throw file_io_error("Invalid entry size: " + name + " in " + archivePath_);
    return size;
}

void ProjectArchiveReader::load(const std::string& path, const ProgressCallback& progress)
{
    models_.clear();
    images_.clear();
    thumbnails_.clear();
    chunks_.clear();
    activeChunk_.reset();
    implicitChunk_.reset();
    cameraGroups_.clear();
    notLoadedKinds_.clear();
    ZipReader zip;
    zip.open(path);
    archivePath_ = path;
    archiveSize_ = fileSize(path);
    const double total = static_cast<double>(zip.totalSize());
    std::string text;
    entrySize(zip, "doc.xml");
    zip.readFile("doc.xml", text);
    const XmlElementPtr root = parseXml(text);
    workspace_->clear();
    workspace_->setPath(path);
    readDocument(*root);
    double done = static_cast<double>(text.size());
    progress.progress(total > 0 ? done * 100 / total : 0);
    loadCameraEntries(zip, images_, Images::kTypeIndex, done, total, progress);
    loadCameraEntries(zip, thumbnails_, Thumbnails::kTypeIndex, done, total, progress);
    loadModels(zip, done, total, progress);
    zip.close();
    progress.progress(100);
    finish();
}

void ProjectArchiveReader::loadCameraEntries(ZipReader& zip, const std::vector<PendingCameraEntry>& entries, int type,
                                             double& done, double total, const ProgressCallback& progress)
{
    for (const PendingCameraEntry& t : entries) {
        progress.checkpoint();
        const uint64_t size = entrySize(zip, t.entry);
        if (size == 0) continue;
        std::string bytes;
        zip.readFile(t.entry, bytes);
        if (const auto frame = t.camera->frame()) {
            auto images = std::dynamic_pointer_cast<CameraImages>(frame->loadedAsset(type));
            if (!images) {
                if (type == Images::kTypeIndex) images = std::make_shared<Images>();
                else images = std::make_shared<Thumbnails>();
                frame->addAsset(type, images);
            }
            const bool blocked = t.camera->setSignalsBlocked(true);
            images->setImage(t.camera->key(), blobFromString(bytes));
            t.camera->setSignalsBlocked(blocked);
        }
        done += static_cast<double>(size);
        progress.progress(total > 0 ? done * 100 / total : 0);
    }
}

void ProjectArchiveReader::loadModels(ZipReader& zip, double& done, double total, const ProgressCallback& progress)
{
    for (const PendingModel& m : models_) {
        progress.checkpoint();
        if (m.meshEntry.empty()) continue;
        const uint64_t size = entrySize(zip, m.meshEntry);
        if (size == 0) continue;
        const double begin = total > 0 ? done * 100 / total : 0;
        const double end = total > 0 ? (done + static_cast<double>(size)) * 100 / total : 0;
        const ProgressAdaptor range(progress, begin, end);
        const auto codec = meshEntryCodec();
        auto mesh = std::make_shared<Mesh>();
        zip.openFile(m.meshEntry);
        if (!codec || !codec->readMesh(zip, m.meshEntry, *mesh, range)) throw file_io_error("Can't load model");
        zip.closeFile();
        m.model->setModel(mesh);
        done += static_cast<double>(size);
        for (const auto& [key, pages] : m.pageEntries)
            for (const auto& [page, name] : pages) {
                if (name.empty()) continue;
                const uint64_t pageSize = entrySize(zip, name);
                if (pageSize == 0) continue;
                std::string bytes;
                zip.readFile(name, bytes);
                m.model->setPageImageByKey(key, page, blobFromString(bytes));
                done += static_cast<double>(pageSize);
                progress.progress(total > 0 ? done * 100 / total : 0);
            }
        m.model->updateStatistics();
        m.model->setModified(false, 0);
    }
    if (models_.empty() && zip.hasFile("mesh1.ply") && !chunks_.empty()) {
        auto model = makeSharedMeshModel();
        auto mesh = std::make_shared<Mesh>();
        entrySize(zip, "mesh1.ply");
        zip.openFile("mesh1.ply");
        const auto codec = meshEntryCodec();
        if (!codec || !codec->readMesh(zip, "mesh1.ply", *mesh, ProgressCallback())) throw file_io_error("Can't load model");
        zip.closeFile();
        model->setModel(mesh);
        if (zip.hasFile("mesh1.jpg")) {
            entrySize(zip, "mesh1.jpg");
            std::string bytes;
            zip.readFile("mesh1.jpg", bytes);
            model->setPageImage(0, blobFromString(bytes), Model::DiffuseMap);
        }
        model->updateStatistics();
        frameAt(chunks_.front(), 0, 1)->addAsset(MeshModel::kTypeIndex, model);
    }
}

void ProjectArchiveReader::finish()
{
    const bool blocked = workspace_->setSignalsBlocked(true);
    for (const auto& chunk : chunks_) {
        ChunkRegion region = chunk->region();
        if (region.isEmpty()) continue;
        const auto& r = region.rotation;
        const double det = r(0, 0) * (r(1, 1) * r(2, 2) - r(1, 2) * r(2, 1)) -
                           r(0, 1) * (r(1, 0) * r(2, 2) - r(1, 2) * r(2, 0)) +
                           r(0, 2) * (r(1, 0) * r(2, 1) - r(1, 1) * r(2, 0));
        if (det < 0) {
            for (int j = 0; j < 3; ++j) region.rotation(1, j) = -region.rotation(1, j);
            chunk->setRegion(region);
        }
    }
    workspace_->setSignalsBlocked(blocked);
    if (activeChunk_) workspace_->setActiveChunk(activeChunk_);
}

void ProjectArchiveReader::warnLeftOut(const XmlElement& element, const std::string& where)
{
    if (element.childCount() == 0 && element.attributes().empty()) return;
    printWarningText("\"" + element.name() + "\" of " + where + " is not loaded: this program does not hold such data");
}

std::shared_ptr<Chunk> ProjectArchiveReader::newChunk(const std::string& label)
{
    auto chunk = workspace_->addChunkWithKey(workspace_->nextChunkKey());
    chunk->setLabel(label);
    return chunk;
}

void ProjectArchiveReader::readDocument(const XmlElement& root)
{
    if (root.name() != "document") throw std::runtime_error("Invalid project file");
    version_ = DocumentVersion::parse(root.attribute("version", std::string()));
    checkDocumentVersion(version_);
    context_ = DocumentWriteContext();
    context_.setDocumentVersion(version_);
    for (const XmlElement* child : root.children()) {
        const std::string& name = child->name();
        if (name == "chunk" || name == "assembly") {
            auto chunk = newChunk(name == "chunk" ? "Chunk " + std::to_string(chunks_.size() + 1) : "Merged model");
            const bool blocked = chunk->setSignalsBlocked(true);
            readChunk(*child, chunk);
            chunk->setSignalsBlocked(blocked);
            chunks_.push_back(chunk);
        } else if (name == "chunks") {
            const int nextId = keyAttribute(*child, "chunks", "next_id", -1);
            if (nextId >= 0) workspace_->setNextKey(nextId);
            for (const XmlElement* c : child->findChildren("chunk")) {
                const int id = keyAttribute(*c, "chunk", "id", -1);
                auto chunk = id < 0 ? workspace_->addChunkWithKey(workspace_->nextChunkKey()) : workspace_->addChunkWithKey(id);
                const bool blocked = chunk->setSignalsBlocked(true);
                readChunk(*c, chunk);
                chunk->setSignalsBlocked(blocked);
            }
            const int activeId = keyAttribute(*child, "chunks", "active_id", -1);
            if (activeId >= 0) workspace_->setActiveKey(activeId);
        } else if (name == "meta") {
            workspace_->assignMeta(readMetaData(child));
        } else if (name == "photo") {
            // One camera with its photo in the chunk the document implies.
            if (!implicitChunk_) {
                implicitChunk_ = workspace_->addChunk();
                sensors_.clear();
                cameras_.clear();
            }
            readOlderCamera(*child, implicitChunk_);
        } else if (name == "camera") {
            readOlderCameraOrientation(*child);
        } else if (leftOutElement(name)) {
            warnLeftOut(*child, "the document");
        }
    }
    if (implicitChunk_) chunks_.push_back(implicitChunk_);
    if (const XmlElement* model = root.findChild("model")) {
        auto chunk = newChunk("Merged model" + std::to_string(chunks_.size() + 1));
        chunks_.push_back(chunk);
        readChunkModels(*model, chunk);
    }
    // Every chunk starts without frames here; the document's frame lists
    // and models add the ones it names.
}

void ProjectArchiveReader::readChunk(const XmlElement& element, const std::shared_ptr<Chunk>& chunk)
{
    if (element.hasAttribute("label")) chunk->setLabel(element.attribute("label", std::string()));
    chunk->setEnabled(boolAttribute(element, "enabled", true));
    if (boolAttribute(element, "active", false)) activeChunk_ = chunk;
    sensors_.clear();
    cameras_.clear();
    markers_.clear();
    readSensors(element.findChild("sensors"), chunk);
    readComponents(context_, element.findChild("components"), chunk);
    for (int type : {29, 30, 36, 22, 23})
        if (const XmlElement* list = element.findChild(assetListName(type))) readAssetList(context_, list, chunk, type);
    // Cameras name point clouds of the lists above; frames name cameras.
    readOlderCameras(element.findChild("cameras"), chunk);
    readOlderMarkers(element.findChild("markers"), chunk);
    if (const XmlElement* tracks = element.findChild("camera_tracks")) readCameraTracks(context_, tracks, chunk);
    readChunkSettings(context_, element, *chunk);
    assignCamerasToComponent(chunk);
    applyPendingFiducials(context_, chunk);
    for (const XmlElement* child : element.children()) {
        const std::string& name = child->name();
        if (name == "model") {
            readChunkModels(*child, chunk);
        } else if (name == "ground_control") {
            readOlderGroundControl(*child, chunk);
        } else if (name == "transform") {
            if (child->hasChild("T")) readOlderReference(*child, chunk);
            else chunk->setTransform(readChunkTransform(child));
        } else if (name == "reference") {
            if (child->hasChild("crs") || child->hasChild("T")) {
                readOlderReference(*child, chunk);
            } else {
                CoordinateSystem crs;
                if (readOlderCrs(*child, crs)) setChunkCrs(*chunk, crs);
            }
        } else if (leftOutElement(name)) {
            warnLeftOut(*child, "chunk \"" + chunk->label() + "\"");
        }
    }
    if (const XmlElement* frames = element.findChild("frames")) readFrames(*frames, chunk);
    if (chunk->hasCompleteTransform() && !chunk->crs().isDefined()) chunk->setCrs(CoordinateSystem(std::string("LOCAL")));
    upgradeKeyframeTransforms(chunk, version_);
}

void ProjectArchiveReader::readFrames(const XmlElement& element, const std::shared_ptr<Chunk>& chunk)
{
    const int nextId = keyAttribute(element, "frames", "next_id", -1);
    if (nextId >= 0) chunk->setNextFrameKey(nextId);
    for (const XmlElement* f : element.findChildren("frame")) {
        const int id = keyAttribute(*f, "frame", "id", -1);
        auto frame = id < 0 ? nullptr : chunk->frame(id);
        if (!frame) frame = id < 0 ? chunk->addFrame() : chunk->addFrame(id, nullptr);
        for (const XmlElement* child : f->children()) {
            if (child->name() == "model") readModel(*child, frame);
            else if (child->name() == "cameras") readOlderFrameCameras(*child, frame);
            else if (child->name() == "markers") readOlderFrameMarkers(*child, frame);
            else if (child->name() == "thumbnails") readThumbnails(*child, frame);
            else if (leftOutElement(child->name())) warnLeftOut(*child, "a frame of chunk \"" + chunk->label() + "\"");
        }
    }
}

std::shared_ptr<Frame> ProjectArchiveReader::frameAt(const std::shared_ptr<Chunk>& chunk, size_t index, size_t limit)
{
    // The index comes from the document: frames are added only up to what
    // the document itself names, never up to an arbitrary number.
    if (index >= limit) throw std::runtime_error("Invalid frame index: " + std::to_string(index));
    while (chunk->frameCount() <= index) chunk->addFrame();
    return chunk->loadedFrameAt(index);
}

void ProjectArchiveReader::readChunkModels(const XmlElement& element, const std::shared_ptr<Chunk>& chunk)
{
    if (element.hasChild("mesh")) {
        readModel(element, frameAt(chunk, 0, 1));
        return;
    }
    const auto frames = element.findChildren("frame");
    for (size_t i = 0; i < frames.size(); ++i) readModel(*frames[i], frameAt(chunk, i, frames.size()));
}

void ProjectArchiveReader::readModel(const XmlElement& element, const std::shared_ptr<Frame>& frame)
{
    if (!element.hasChild("mesh")) return;
    auto model = makeSharedMeshModel();
    PendingModel pending;
    pending.model = model;
    std::vector<const XmlElement*> textures;
    for (const XmlElement* child : element.children()) {
        if (child->name() == "mesh") pending.meshEntry = child->attribute("path", std::string());
        else if (child->name() == "texture") textures.push_back(child);
        else if (child->name() == "textures") {
            const int next = keyAttribute(*child, "textures", "next_id", -1);
            if (next >= 0) model->setNextTextureKey(next);
            textures = child->findChildren("texture");
        }
        else if (child->name() == "meta") model->assignMeta(readMetaData(child));
    }
    std::map<int, std::shared_ptr<Texture>> oldForm;
    for (const XmlElement* t : textures) {
        Model::TextureType textureType = Model::DiffuseMap;
        textureTypeFromName(t->attribute("type", std::string("diffuse")), textureType);
        std::shared_ptr<Texture> texture;
        std::vector<const XmlElement*> pages;
        if (t->hasAttribute("path")) {
            auto& known = oldForm[textureType];
            if (!known) known = model->addTexture(textureType);
            texture = known;
            pages.push_back(t);
        } else {
            const int key = keyAttribute(*t, "texture", "id", model->nextTextureKey());
            if (key < 0) throw std::runtime_error("Invalid texture.id: " + std::to_string(key));
            texture = model->createTexture(key, textureType);
            if (boolAttribute(*t, "active", false)) model->setActiveTexture(textureType, key);
            texture->setLabel(t->attribute("label", std::string()));
            pages = t->findChildren("page");
            if (const XmlElement* meta = t->findChild("meta")) texture->assignMeta(readMetaData(meta));
            model->readTextureParams(*t, texture);
        }
        for (const XmlElement* p : pages) {
            const int page = keyAttribute(*p, "page", "id", 0);
            if (page < 0) throw std::runtime_error("Invalid page.id: " + std::to_string(page));
            pending.pageEntries[texture->key()][static_cast<uint64_t>(page)] = p->attribute("path", std::string());
        }
    }
    model->readModelParams(element);
    model->moveTextureMetaToTexture();
    const int id = keyAttribute(element, "model", "id", -1);
    if (id < 0) {
        frame->addAsset(MeshModel::kTypeIndex, model);
    } else {
        const auto chunk = frame->chunk();
        if (chunk && !chunk->asset(MeshModel::kTypeIndex, id)) chunk->addAsset(MeshModel::kTypeIndex, id, nullptr);
        frame->setAsset(MeshModel::kTypeIndex, id, model);
    }
    models_.push_back(std::move(pending));
}

} // namespace omb
