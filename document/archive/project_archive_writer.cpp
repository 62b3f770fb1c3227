#include "document/archive/project_archive_writer.h"

#include <algorithm>
#include <stdexcept>

#include "base/failure.h"
#include "base/io/zip_writer.h"
#include "base/xml/xml_io.h"
#include "crs/coordinate_system.h"
#include "document/asset.h"
#include "document/asset_base.h"
#include "document/camera_base.h"
#include "document/chunk.h"
#include "document/frame.h"
#include "document/marker_base.h"
#include "document/mesh/mesh_entry_codec.h"
#include "document/mesh/mesh_model.h"
#include "document/mesh/texture.h"
#include "document/null_object.h"
#include "document/workspace/workspace.h"
#include "document/xml/chunk_element.h"
#include "document/xml/elements.h"
#include "document/xml/value_elements.h"
#include "image/io/image_format.h"

namespace omb {

namespace {

constexpr DocumentVersion v(int a, int b, int c)
{
    return DocumentVersion{a, b, c};
}

// The kinds of frame data the single-file archive carries here.
bool carriedAsset(int type)
{
    return type == MeshModel::kTypeIndex || type == Thumbnails::kTypeIndex;
}

const char* assetKindName(int type)
{
    switch (type) {
    case 19: return "shapes";
    case 21: return "tie points";
    case 22: return "point clouds";
    case 25: return "tiled models";
    case 26: return "elevation models";
    case 27: return "orthomosaics";
    case 28: return "images";
    case 29: return "masks";
    case 30: return "depth maps";
    case 36: return "trajectories";
    default: return "assets";
    }
}

std::string pageEntryName(int model, size_t textureIndex, size_t textureCount, uint64_t page, size_t pageCount,
                          const std::string& extension)
{
    std::string name = "model" + std::to_string(model);
    if (textureCount > 1) name += "_" + std::to_string(textureIndex);
    if (page != 0 || pageCount > 1) name += "_" + std::to_string(page);
    return name + extension;
}

} // namespace

ProjectArchiveWriter::ProjectArchiveWriter() = default;

bool ProjectArchiveWriter::setVersion(const std::string& text)
{
    static const char* const accepted[] = {"0.8.5", "0.9.0", "0.9.1", "1.0.0", "1.1.0", "1.2.0", "1.3.0", "1.4.0",
                                           "1.5.0", "1.6.0", "1.7.0", "1.8.0", "2.0.0", "2.1.0", "2.2.0"};
    for (const char* a : accepted)
        if (text == a) {
            version_ = DocumentVersion::parse(text);
            return true;
        }
    return false;
}

void ProjectArchiveWriter::checkContent(const std::shared_ptr<Chunk>& chunk) const
{
    std::vector<std::string> dropped;
    if (chunk->sensorCount(0) > 0) dropped.push_back("sensors");
    if (chunk->cameraCount(0) > 0) dropped.push_back("cameras");
    if (writeMarkers_ && chunk->markerCount(0) > 0) dropped.push_back("markers");
    if (writeMarkers_ && chunk->scalebarCount(0) > 0) dropped.push_back("scale bars");
    if (!chunk->components(0).empty()) dropped.push_back("components");
    if (version_ < v(1, 5, 0) && !chunk->cameraTracks().empty()) dropped.push_back("camera tracks");
    std::set<int> kinds;
    bool thumbnails = false;
    for (const auto& frame : chunk->loadedFrames())
        for (const auto& asset : frame->allAssets()) {
            if (!carriedAsset(asset->typeIndex())) kinds.insert(asset->typeIndex());
            // Thumbnails travel with the frame cameras, which are not written here.
            if (const auto t = std::dynamic_pointer_cast<Thumbnails>(asset)) thumbnails = thumbnails || !t->cameraKeys().empty();
        }
    for (int type : kinds) dropped.push_back(assetKindName(type));
    if (thumbnails) dropped.push_back("thumbnails");
    if (version_ < v(1, 4, 0))
        for (const auto& frame : chunk->loadedFrames())
            if (frame->assets(MeshModel::kTypeIndex, 0).size() > 1) {
                dropped.push_back("models other than the active one");
                break;
            }
    if (dropped.empty()) return;
    std::string list;
    for (const auto& d : dropped) list += (list.empty() ? "" : ", ") + d;
    throw std::runtime_error("Can't save " + list + " of chunk \"" + chunk->label() + "\" in a single-file project " +
                             version_.text());
}

bool ProjectArchiveWriter::save(const std::shared_ptr<Workspace>& workspace, const std::string& path,
                                const ProgressCallback& progress)
{
    ZipWriter zip;
    zip.setCompressionLevel(compressionLevel_);
    context_ = DocumentWriteContext();
    context_.setDocumentVersion(version_);
    models_.clear();
    modelCounter_ = 0;

    std::string xml;
    {
        const XmlElementPtr root = XmlElement::create("document");
        root->setAttribute("version", version_.text());
        writeChunks(*root, workspace, path);
        xml = writeXml(*root);
    }

    // Every page blob is taken once here: its size is its progress weight.
    double total = static_cast<double>(xml.size());
    for (const PendingModel& m : models_) {
        total += 36.0 * static_cast<double>(m.model->statistics().faceCount) +
                 15.0 * static_cast<double>(m.model->statistics().vertexCount);
        for (const auto& [key, pages] : m.pageEntries)
            for (const auto& [page, name] : pages) total += static_cast<double>(blobSize(m.model->pageImageByKey(key, page, false)));
    }
    double done = 0;
    auto report = [&](double weight) {
        done += weight;
        progress.progress(total > 0 ? done * 100 / total : 100);
    };

    zip.create(path);
    zip.writeFile("doc.xml", xml, true);
    report(static_cast<double>(xml.size()));
    for (const PendingModel& m : models_) {
        const auto codec = meshEntryCodec();
        const auto content = m.model->toModel(false);
        if (!codec || !content) return false;
        MeshEntryWriteOptions options;
        options.texCoords = true;
        options.vertexColors = m.model->statistics().hasVertexColors;
        zip.openFile(m.meshEntry, true);
        if (!codec->writeMesh(zip, *content, options)) return false;
        zip.closeFile();
        report(36.0 * static_cast<double>(m.model->statistics().faceCount) +
               15.0 * static_cast<double>(m.model->statistics().vertexCount));
        for (const auto& [key, pages] : m.pageEntries)
            for (const auto& [page, name] : pages) {
                progress.checkpoint();
                const ImageBlob blob = m.model->pageImageByKey(key, page, false);
                if (blobIsEmpty(blob)) continue;
                zip.writeFile(name, blobToString(blob), false);
                report(static_cast<double>(blobSize(blob)));
            }
    }
    zip.close();
    progress.progress(100);
    return true;
}

void ProjectArchiveWriter::writeChunks(XmlElement& document, const std::shared_ptr<Workspace>& workspace,
                                       const std::string& path)
{
    std::vector<std::shared_ptr<Chunk>> chunks =
        chunkKeys_.empty() ? workspace->loadedChunks() : workspace->loadedChunks(chunkKeys_);
    const auto active = workspace->activeChunk();
    if (version_ < v(1, 1, 0)) {
        for (const auto& chunk : chunks) writeOlderChunk(*document.addChild("chunk"), chunk, chunk == active);
    } else {
        XmlElement* list = document.addChild("chunks");
        list->setAttribute("next_id", std::to_string(workspace->nextChunkKey()));
        if (workspace->activeChunkKey() != -1) list->setAttribute("active_id", std::to_string(workspace->activeChunkKey()));
        for (const auto& chunk : chunks) writeChunk(*list->addChild("chunk"), chunk, path);
    }
    writeMetaData(&document, workspace->meta());
}

void ProjectArchiveWriter::writeOlderChunk(XmlElement& element, const std::shared_ptr<Chunk>& chunk, bool active)
{
    checkContent(chunk);
    element.setAttribute("label", chunk->label());
    const bool yesNo = version_ == v(0, 8, 5);
    element.setAttribute("active", std::string(yesNo ? (active ? "yes" : "no") : boolText(active)));
    element.setAttribute("enabled", std::string(yesNo ? (chunk->enabled() ? "yes" : "no") : boolText(chunk->enabled())));
    writeChunkModels(element, chunk);
    writeGroundControl(element, chunk);
    const ChunkTransform t = chunk->transform();
    if (t.rotationSet || t.translationSet || t.scaleSet) {
        const matrix4x4<double> m = t.matrix();
        element.addChild("transform")->setText(Variant(formatDoubles(m.m, 16)));
    }
    const CoordinateSystem crs = chunk->crsCopy2();
    if (t.isComplete() && crs.isDefined() && !crs.hasLocalDatum()) {
        XmlElement* reference = element.addChild("reference");
        if (yesNo) writeCoordinateSystem(*reference, crs);
        else reference->setText(Variant(crs.toWkt(true)));
    }
    const ChunkRegion region = chunk->region();
    if (!region.isEmpty()) writeRegion(&element, region);
    if (!yesNo && chunk->primaryChannel() >= 0)
        writePropertyNode(*element.addChild("settings"), "master_channel", static_cast<int32_t>(chunk->primaryChannel()));
    writeMetaData(&element, chunk->meta());
}

void ProjectArchiveWriter::writeGroundControl(XmlElement& chunkElement, const std::shared_ptr<Chunk>& chunk)
{
    XmlElement* element = chunkElement.addChild("ground_control");
    const CoordinateSystem crs = chunk->crsCopy2();
    const bool v085 = version_ == v(0, 8, 5);
    if (crs.isDefined() && !crs.hasLocalDatum()) {
        if (v085) writeCoordinateSystem(*element, crs);
        else element->addChild("reference")->setText(Variant(crs.toWkt(true)));
    }
    // Reference values of cameras, markers and scale bars, and the antenna
    // offset of the sensors, need objects that this archive refuses
    // (checkContent), so only the accuracies follow.
    const ChunkAccuracy a = chunk->accuracy();
    const std::pair<const char*, double> accuracies[] = {{"accuracy_tiepoints", a.tiePoints},
                                                         {"accuracy_cameras", a.cameraLocation.x},
                                                         {"accuracy_markers", a.markerLocation.x},
                                                         {"accuracy_scalebars", a.scalebar},
                                                         {"accuracy_projections", a.markerProjection}};
    XmlElement* settings = v085 ? element : element->addChild("settings");
    for (const auto& [name, value] : accuracies) {
        XmlElement* p = writePropertyNode(*settings, name, value);
        if (v085) p->setName("param");
    }
}

void ProjectArchiveWriter::writeCoordinateSystem(XmlElement& parent, const CoordinateSystem& crs)
{
    XmlElement* element = parent.addChild("crs");
    const std::string authority = authorityTextForCode(crs.definition.code);
    if (!authority.empty()) writePropertyNode(*element, "epsg_crs_code", authority)->setName("param");
    const std::string wkt = crs.toWkt(true);
    if (!wkt.empty()) writePropertyNode(*element, "wkt_crs_code", wkt)->setName("param");
}

void ProjectArchiveWriter::writeChunk(XmlElement& element, const std::shared_ptr<Chunk>& chunk, const std::string& path)
{
    checkContent(chunk);
    element.setAttribute("id", std::to_string(chunk->key()));
    element.setAttribute("label", chunk->label());
    element.setAttribute("enabled", std::string(boolText(chunk->enabled())));
    if (!(version_ < v(1, 4, 0))) writeAssetList(context_, element, chunk, MeshModel::kTypeIndex);
    writeFrames(element, chunk, path);
    if (!(version_ < v(1, 5, 0))) writeCameraTracks(context_, element, chunk);
    writeChunkSettings(context_, element, *chunk);
}

void ProjectArchiveWriter::writeFrames(XmlElement& chunkElement, const std::shared_ptr<Chunk>& chunk, const std::string&)
{
    const auto frames = chunk->loadedFrames();
    if (frames.empty()) return;
    XmlElement* list = chunkElement.addChild("frames");
    list->setAttribute("next_id", std::to_string(chunk->nextFrameKey()));
    const int activeModel = chunk->activeAssetKey(MeshModel::kTypeIndex);
    for (const auto& frame : frames) {
        XmlElement* f = list->addChild("frame");
        f->setAttribute("id", std::to_string(frame->key()));
        for (const auto& asset : frame->assets(MeshModel::kTypeIndex, 0)) {
            const auto model = std::dynamic_pointer_cast<MeshModel>(asset);
            if (!model) continue;
            if (version_ < v(1, 4, 0)) {
                if (model->key() != activeModel) continue;
                writeModel(*f->addChild("model"), model);
            } else {
                XmlElement* e = f->addChild("model");
                writeModel(*e, model);
                e->setAttribute("id", std::to_string(model->key()));
            }
        }
    }
}

void ProjectArchiveWriter::writeChunkModels(XmlElement& chunkElement, const std::shared_ptr<Chunk>& chunk)
{
    const auto frames = chunk->loadedFrames();
    auto activeModel = [](const std::shared_ptr<Frame>& frame) {
        return std::dynamic_pointer_cast<MeshModel>(frame->activeAsset(MeshModel::kTypeIndex));
    };
    if (version_ == v(0, 8, 5)) {
        if (frames.empty()) return;
        if (const auto model = activeModel(frames.front())) writeModel(*chunkElement.addChild("model"), model);
        return;
    }
    bool hasModel = false;
    for (const auto& frame : frames) hasModel = hasModel || activeModel(frame);
    if (!hasModel) return;
    XmlElement* element = chunkElement.addChild("model");
    for (const auto& frame : frames) {
        XmlElement* f = element->addChild("frame");
        if (const auto model = activeModel(frame)) writeModel(*f, model);
    }
}

void ProjectArchiveWriter::writeModel(XmlElement& element, const std::shared_ptr<MeshModel>& model)
{
    if (!model) throw null_model();
    if (!model->frame()) throw null_frame();
    // A model never loaded holds its data in its archive: load it, so that
    // its mesh and pages are what the entries carry.
    model->load(ProgressCallback());
    PendingModel pending;
    pending.model = model;
    pending.meshEntry = "model" + std::to_string(modelCounter_) + ".ply";
    element.addChild("mesh")->setAttribute("path", pending.meshEntry);

    const bool textureList = !(version_ < v(1, 6, 0));
    std::vector<std::shared_ptr<Texture>> textures;
    if (textureList) {
        textures = model->textures();
    } else if (const auto diffuse = model->texture(Model::DiffuseMap)) {
        textures.push_back(diffuse);
    }
    if (!textureList) {
        std::vector<std::string> left;
        for (const auto& t : model->textures())
            if (textures.empty() || t != textures.front())
                left.push_back(textureTypeToString(t->type()) + (t->label().empty() ? "" : " \"" + t->label() + "\""));
        if (!left.empty()) {
            std::string list;
            for (const auto& l : left) list += (list.empty() ? "" : ", ") + l;
            const auto record = model->assetBase();
            printWarningText("a project of version " + version_.text() + " leaves out the texture maps " + list +
                             " of model \"" + (record ? record->label() : std::string()) + "\"");
        }
    }
    XmlElement* container = &element;
    if (textureList && !textures.empty()) {
        container = element.addChild("textures");
        container->setAttribute("next_id", std::to_string(model->nextTextureKey()));
    }
    MetaData meta = model->Object::meta();
    for (size_t i = 0; i < textures.size(); ++i) {
        const auto& texture = textures[i];
        XmlElement* pageParent = &element;
        if (textureList) {
            pageParent = container->addChild("texture");
            pageParent->setAttribute("id", std::to_string(texture->key()));
            pageParent->setAttribute("type", textureTypeToString(texture->type()));
            pageParent->setAttribute("active",
                                     std::string(boolText(model->activeKeyOfType(texture->type()) == texture->key())));
            if (!texture->label().empty()) pageParent->setAttribute("label", texture->label());
        }
        const std::set<size_t> pages = model->pageIndexesByKey(texture->key());
        for (const size_t page : pages) {
            const ImageBlob blob = model->pageImageByKey(texture->key(), page, false);
            const ImageFormat format = blobIsEmpty(blob) ? ImageFormatNone : detectImageFormatOfBlob(blob);
            if (format == ImageFormatNone)
                throw std::runtime_error("Can't save texture page " + std::to_string(page) + " of texture " +
                                         std::to_string(texture->key()) + ": " +
                                         (blobIsEmpty(blob) ? "empty page" : "unknown image format"));
            const std::string name =
                pageEntryName(modelCounter_, i, textures.size(), page, pages.size(), imageFormatExtension(format));
            pending.pageEntries[texture->key()][page] = name;
            XmlElement* p = pageParent->addChild(textureList ? "page" : "texture");
            p->setAttribute("path", name);
            if (page != 0 || pages.size() > 1) p->setAttribute("id", std::to_string(page));
        }
        if (textureList) {
            model->writeTextureParams(*pageParent, *texture);
            writeMetaData(pageParent, texture->Object::meta());
        } else {
            MetaData textureMeta = texture->Object::meta();
            meta.merge(textureMeta);
        }
    }
    ++modelCounter_;
    if (!(version_ < v(1, 3, 0))) model->writeModelParams(element);
    writeMetaData(&element, meta);
    models_.push_back(std::move(pending));
}

} // namespace omb
