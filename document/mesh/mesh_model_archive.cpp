// The archive of a mesh model, "model.zip": its document "doc.xml", the mesh
// entry and one stored entry per texture page.

#include <charconv>
#include <chrono>
#include <iostream>
#include <mutex>

#include "base/errors.h"
#include "base/fs/file_basics.h"
#include "base/fs/file_ops.h"
#include "base/fs/path.h"
#include "base/fs/relative_path.h"
#include "base/fs/temp_files.h"
#include "base/io/zip_reader.h"
#include "base/io/zip_writer.h"
#include "base/mutex_pool.h"
#include "base/text.h"
#include "base/xml/xml_element.h"
#include "base/xml/xml_io.h"
#include "document/frame.h"
#include "document/mesh/mesh_entry_codec.h"
#include "document/mesh/mesh_model.h"
#include "document/null_object.h"
#include "document/xml/document_context.h"
#include "document/xml/elements.h"
#include "document/xml/value_elements.h"

namespace omb {

namespace {

std::mutex codecMutex;
std::shared_ptr<const MeshEntryCodec> installedCodec;

const char* const kMeshEntry = "mesh.ply";
// Deflate level of the document (the archive writer's default).
constexpr int kDocumentLevel = 6;

std::string attributeText(const XmlElement& e, const char* name) { return e.attribute(name, std::string()); }

template <class T>
T parseNumber(const std::string& text, T fallback)
{
    T value{};
    const char* begin = text.data();
    const char* end = begin + text.size();
    while (begin < end && (*begin == ' ' || *begin == '\t')) ++begin;
    const auto r = std::from_chars(begin, end, value);
    return r.ec == std::errc() ? value : fallback;
}

double parseDouble(const std::string& text, double fallback)
{
    return text.empty() ? fallback : parseNumber<double>(text, fallback);
}

// The boolean words of the document texts: "true", "yes" and "1" are true.
bool parseBool(const std::string& text, bool fallback)
{
    if (text.empty()) return fallback;
    const std::string t = toLower(text);
    return t == "true" || t == "yes" || t == "1";
}

// A level-of-detail file lies beside the archive: its document names it by
// a bare file name. Anything else (a folder part, an absolute path) could
// make a later rebuild delete a file outside the archive's folder.
bool isBareFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find(':') == std::string::npos;
}

// "texture" [key when several textures] ["_" page when not 0 or several pages] extension.
std::string pageEntryName(int key, uint64_t page, size_t textureCount, size_t pageCount, ImageFormat format)
{
    std::string name = "texture";
    if (textureCount > 1) name += std::to_string(key);
    if (page != 0 || pageCount > 1) name += "_" + std::to_string(page);
    return name + imageFormatExtension(format);
}

} // namespace

void setMeshEntryCodec(std::shared_ptr<const MeshEntryCodec> codec)
{
    std::lock_guard<std::mutex> lock(codecMutex);
    installedCodec = std::move(codec);
}

std::shared_ptr<const MeshEntryCodec> meshEntryCodec()
{
    std::lock_guard<std::mutex> lock(codecMutex);
    return installedCodec;
}

// ---- loading ----

void MeshModel::load(const ProgressCallback& /*progress*/)
{
    if (isLoaded()) return;
    std::lock_guard<std::mutex> poolLock(MutexPool::instance().mutexFor(this));
    if (isLoaded()) return;
    discardNewFiles();
    try {
        readDocument(storagePath());
    } catch (...) {
        clearFileLists(true, true);
        throw;
    }
    clearFileLists(true, true);
}

void MeshModel::readDocument(const std::string& archivePath)
{
    SignalsBlockedScope quiet(*this);
    ZipReader zip;
    zip.open(archivePath);
    std::string text;
    zip.readFile("doc.xml", text);
    const XmlElementPtr root = parseXml(text);
    if (root->name() != "model") throw std::runtime_error("Invalid model document");
    checkProjectVersion(attributeText(*root, "version"));

    std::vector<const XmlElement*> textureElements;
    for (const XmlElement* child : static_cast<const XmlElement&>(*root).children()) {
        const std::string& name = child->name();
        if (name == "mesh") {
            const std::string entry = attributeText(*child, "path");
            if (entry.empty()) continue;
            MeshSlot slot;
            zip.findFile(entry, slot.storedSize, slot.entryIndex);
            slot.state = MeshSlot::Stored;
            Statistics s;
            for (const XmlElement* item : child->children()) {
                const std::string& field = item->name();
                if (field == "faceCount") s.faceCount = parseNumber<uint64_t>(item->text(), 0);
                else if (field == "vertexCount") s.vertexCount = parseNumber<uint64_t>(item->text(), 0);
                else if (field == "hasVertexColors") s.hasVertexColors = parseBool(item->text(), false);
                else if (field == "hasVertexConfidence") s.hasVertexConfidence = parseBool(item->text(), false);
                else if (field == "hasFaceCameras") s.hasFaceCameras = parseBool(item->text(), false);
                else if (field == "hasUV") s.hasUV = parseBool(item->text(), false);
            }
            std::lock_guard<std::mutex> lock(mutex());
            meshSlot_ = slot;
            statistics_ = s;
        } else if (name == "texture") {
            textureElements.push_back(child);
        } else if (name == "textures") {
            const int next = parseNumber<int>(attributeText(*child, "next_id"), -1);
            if (next != -1) {
                std::lock_guard<std::mutex> lock(mutex());
                textures_.setNextKey(next);
            }
            textureElements = child->findChildren("texture");
        } else if (name == "lod") {
            const std::string lod = attributeText(*child, "path");
            if (isBareFileName(lod)) {
                setLodPath(makeAbsoluteLocation(lod, archivePath, false));
                lodDirty_.store(parseBool(attributeText(*child, "dirty"), false));
            } else {
                std::cout << "Warning: level of detail path ignored: " << lod << std::endl;
            }
        } else if (name == "meta") {
            assignMeta(readMetaData(child));
        }
    }
    readModelParams(*root);

    std::map<Model::TextureType, std::shared_ptr<Texture>> singlePageTextures;
    for (const XmlElement* element : textureElements) {
        Model::TextureType type = Model::DiffuseMap;
        if (!textureTypeFromName(attributeText(*element, "type"), type)) type = Model::DiffuseMap;
        std::shared_ptr<Texture> texture;
        std::vector<const XmlElement*> pages;
        if (element->hasAttribute("path")) {
            auto& existing = singlePageTextures[type];
            if (!existing) {
                existing = createTexture(textures_.nextKey(), type);
                existing->setBands(bands_);
                existing->setDataType(dataType_);
            }
            texture = existing;
            pages = {element};
        } else {
            const int key = parseNumber<int>(attributeText(*element, "id"), textures_.nextKey());
            texture = createTexture(key, type);
            if (parseBool(attributeText(*element, "active"), false)) setActiveTexture(type, key);
            texture->setLabel(attributeText(*element, "label"));
            pages = element->findChildren("page");
            if (const XmlElement* meta = element->findChild("meta")) texture->assignMeta(readMetaData(meta));
            readTextureParams(*element, texture);
        }
        for (const XmlElement* page : pages) {
            const std::string entry = attributeText(*page, "path");
            if (entry.empty()) continue;
            PageSlot slot;
            zip.findFile(entry, slot.storedSize, slot.entryIndex);
            slot.state = PageSlot::Stored;
            const uint64_t index = parseNumber<uint64_t>(attributeText(*page, "id"), 0);
            std::lock_guard<std::mutex> lock(mutex());
            pageTables_[texture->key()][index] = slot;
        }
    }
    moveTextureMetaToTexture();
    setLoaded(true);
    setModified(false, 0);
}

void MeshModel::readModelParams(const XmlElement& element)
{
    if (const XmlElement* params = element.findChild("params")) {
        if (const XmlElement* type = params->findChild("dataType")) {
            DataType code = DataTypeUndefined;
            dataTypeFromName(type->text(), code);
            dataType_ = code;
        }
        if (const XmlElement* bands = params->findChild("bands")) readBandLabels(bands_, *bands);
        if (const XmlElement* color = params->findChild("color")) setOwnColor(parseColorRgba(color->text()));
    }
    if (const XmlElement* pages = element.findChild("pages")) {
        for (const XmlElement* page : pages->findChildren("page")) {
            const int id = parseNumber<int>(attributeText(*page, "id"), -1);
            if (id < 0) continue;
            const XmlElement* scale = page->findChild("scale");
            if (!scale) continue;
            const double x = parseDouble(attributeText(*scale, "x"), 0);
            const double y = parseDouble(attributeText(*scale, "y"), 0);
            if (x != 0 || y != 0) pageScales_[uint64_t(id)] = {x, y};
        }
    }
    if (const XmlElement* block = element.findChild("block")) {
        std::vector<int32_t> index = blockIndex(), node = blockNode();
        if (const XmlElement* region = block->findChild("region")) setRegion(readRegion(region));
        if (const XmlElement* e = block->findChild("index")) parseIntList(e->text(), index);
        if (const XmlElement* e = block->findChild("node")) parseIntList(e->text(), node);
        setBlock(index, node);
    }
}

void MeshModel::readTextureParams(const XmlElement& element, const std::shared_ptr<Texture>& texture)
{
    const XmlElement* params = element.findChild("params");
    if (!params) return;
    if (const XmlElement* type = params->findChild("dataType")) {
        DataType code = DataTypeUndefined;
        dataTypeFromName(type->text(), code);
        texture->setDataType(code);
    }
    if (const XmlElement* bands = params->findChild("bands")) {
        std::vector<std::string> labels;
        readBandLabels(labels, *bands);
        texture->setBands(labels);
    }
}

MeshPtr MeshModel::readMesh(uint64_t size, uint64_t position, const ProgressCallback& progress) const
{
    const auto start = std::chrono::steady_clock::now();
    ZipReader zip;
    zip.open(storagePath());
    if (size == 0) throw file_io_error("Zero mesh size");
    zip.openAt(position);
    const std::string name = zip.currentFileName();
    auto mesh = std::make_shared<Mesh>();
    const std::shared_ptr<const MeshEntryCodec> codec = meshEntryCodec();
    if (!codec || !codec->readMesh(zip, name, *mesh, progress)) throw file_io_error("Can't read mesh");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cout << "loaded mesh in " << seconds << " sec" << std::endl;
    return mesh;
}

ImageBlob MeshModel::readPageData(uint64_t size, uint64_t position) const
{
    ZipReader zip;
    zip.open(storagePath());
    if (size == 0) throw file_io_error("Zero texture size");
    zip.openAt(position);
    std::string bytes;
    zip.readBytes(bytes, size);
    return blobFromString(bytes);
}

// ---- saving ----

void MeshModel::save()
{
    std::string path = storagePath();
    if (path.empty()) {
        const std::shared_ptr<Frame> owner = frame();
        if (!owner) throw null_frame();
        const std::string folder = owner->dataFolder("model");
        if (folder.empty()) throw file_io_error("Can't create model folder");
        path = folder + "/model.zip";
        owner->markDataModified(true);
    }
    writeArchive(path, ProgressCallback());
}

void MeshModel::writeArchive(const std::string& path, const ProgressCallback& progress)
{
    // A model whose document was never read holds an empty mesh and no pages:
    // read it first, so that its stored data are carried into the new archive
    // instead of an empty model overwriting them.
    if (!isLoaded()) load(progress);
    const bool same = path == storagePath();
    const bool modified = isModified();
    {
        std::lock_guard<std::mutex> lock(mutex());
        bool write = !same || meshSlot_.state == MeshSlot::Unsaved || modified;
        for (const auto& [key, table] : pageTables_)
            for (const auto& [page, slot] : table) write = write || (textures_.contains(key) && slot.state == PageSlot::Unsaved);
        if (!write) return;
    }
    updateSavedInfo();
    const std::string folder = parentDirectory(path);
    if (!folder.empty()) createDirectory(folder);

    const std::string tempPath = path + ".tmp";
    removeFile(tempPath); // a stale file or link, never followed
    TempFileList temps;
    temps.addFile(tempPath);
    ZipWriter zip;
    zip.create(tempPath);

    const MeshPtr mesh = model(false);
    const Statistics stats = statistics();
    if (mesh) {
        // The entry holds the mesh only: the pages are entries of their own.
        Model content;
        content.setMesh(mesh);
        content.setFaceSize(meshFaceSize());
        MeshEntryWriteOptions options;
        options.vertexColors = stats.hasVertexColors;
        options.vertexConfidence = stats.hasVertexConfidence;
        options.faceCameras = stats.hasFaceCameras;
        // The mesh is large and its binary arrays gain little from harder
        // deflating: the fastest level saves a 5-million-face mesh about three
        // times faster for some 12% more bytes.
        zip.setCompressionLevel(1);
        zip.openFile(kMeshEntry, true);
        const std::shared_ptr<const MeshEntryCodec> codec = meshEntryCodec();
        if (!codec || !codec->writeMesh(zip, content, options))
            throw std::runtime_error(std::string("Can't write model: ") + kMeshEntry);
        zip.closeFile();
        if (zip.fail()) throw file_io_error(std::string("Can't pack file: ") + kMeshEntry + " in " + tempPath);
        zip.setCompressionLevel(kDocumentLevel);
    }

    const std::vector<std::shared_ptr<Texture>> list = textures();
    bool version16 = list.size() > 1;
    for (const auto& t : list) {
        const std::vector<std::string> b = t->bands();
        version16 = version16 || t->type() != Model::DiffuseMap || (!b.empty() && b != bands_);
    }

    struct WrittenPage {
        int key;
        uint64_t page;
        std::string entry;
        ImageBlob bytes;
    };
    std::vector<WrittenPage> written;
    for (const auto& t : list) {
        const std::set<size_t> pages = pageIndexesByKey(t->key());
        for (size_t page : pages) {
            const PageSlot slot = pageSlot(t->key(), page);
            const ImageBlob bytes =
                slot.state == PageSlot::Stored ? readPageData(slot.storedSize, slot.entryIndex) : slot.value;
            // A page that cannot be stored is lost on the next load: the save fails instead.
            if (blobIsEmpty(bytes))
                throw std::runtime_error("Can't save texture page " + std::to_string(page) + ": empty image");
            const ImageFormat format = detectImageFormatOfBlob(bytes);
            if (format == ImageFormatNone)
                throw std::runtime_error("Can't save texture page " + std::to_string(page) +
                                         ": unknown image format");
            const std::string entry = pageEntryName(t->key(), page, list.size(), pages.size(), format);
            zip.openFile(entry, false);
            zip.write(reinterpret_cast<const char*>(bytes.buffer.data()), std::streamsize(blobSize(bytes)));
            zip.closeFile();
            if (zip.fail()) throw file_io_error("Can't pack file: " + entry + " in " + tempPath);
            written.push_back({t->key(), page, entry, bytes});
        }
    }

    const XmlElementPtr root = XmlElement::create("model");
    root->setAttribute("version", std::string(version16 ? "1.6.0" : "1.2.0"));
    if (mesh) {
        XmlElement* meshElement = root->addChild("mesh");
        meshElement->setAttribute("path", std::string(kMeshEntry));
        if (stats.faceCount != 0 || stats.vertexCount != 0) {
            meshElement->addChild("faceCount", Variant(std::to_string(stats.faceCount)));
            meshElement->addChild("vertexCount", Variant(std::to_string(stats.vertexCount)));
            meshElement->addChild("hasVertexColors", Variant(boolText(stats.hasVertexColors)));
            meshElement->addChild("hasVertexConfidence", Variant(boolText(stats.hasVertexConfidence)));
            meshElement->addChild("hasFaceCameras", Variant(boolText(stats.hasFaceCameras)));
            meshElement->addChild("hasUV", Variant(boolText(stats.hasUV)));
        }
    }
    XmlElement* texturesElement = nullptr;
    if (version16) {
        texturesElement = root->addChild("textures");
        texturesElement->setAttribute("next_id", std::to_string(nextTextureKey()));
    }
    MetaData meta = Object::meta();
    for (const auto& t : list) {
        XmlElement* container = root.get();
        if (version16) {
            container = texturesElement->addChild("texture");
            container->setAttribute("id", std::to_string(t->key()));
            container->setAttribute("type", textureTypeToString(t->type()));
            container->setAttribute("active", std::string(boolText(activeKeyOfType(t->type()) == t->key())));
            if (const std::string label = t->label(); !label.empty()) container->setAttribute("label", label);
        }
        for (const WrittenPage& w : written) {
            if (w.key != t->key()) continue;
            XmlElement* page = container->addChild(version16 ? "page" : "texture");
            page->setAttribute("path", w.entry);
            if (w.page != 0 || list.size() > 1) page->setAttribute("id", std::to_string(w.page));
        }
        MetaData textureMeta = t->Object::meta();
        if (version16) {
            writeTextureParams(*container, *t);
            writeMetaData(container, textureMeta);
        } else {
            meta.merge(textureMeta);
        }
    }
    if (const std::string lod = this->path(); !lod.empty()) {
        XmlElement* lodElement = root->addChild("lod");
        lodElement->setAttribute("path", makeRelativePath(lod, path, false));
        lodElement->setAttribute("dirty", std::string(boolText(isLodDirty())));
    }
    writeModelParams(*root);
    writeMetaData(root.get(), meta);
    zip.writeFile("doc.xml", writeXml(*root), true);
    zip.close();

    uint64_t meshSize = 0, meshPosition = 0;
    if (mesh) zip.findFile(kMeshEntry, meshSize, meshPosition);
    std::vector<std::pair<uint64_t, uint64_t>> locations;
    for (const WrittenPage& w : written) {
        uint64_t size = 0, position = 0;
        zip.findFile(w.entry, size, position);
        locations.emplace_back(size, position);
    }
    {
        std::lock_guard<std::mutex> lock(mutex());
        replaceFile(path, tempPath);
        temps.clear();
        // Only slots that still hold what was written move to the new archive;
        // data installed meanwhile stay Unsaved for the next save.
        if (mesh && (meshSlot_.value == mesh || meshSlot_.state == MeshSlot::Stored)) {
            meshSlot_ = MeshSlot{};
            meshSlot_.storedSize = meshSize;
            meshSlot_.entryIndex = meshPosition;
            meshSlot_.state = MeshSlot::Stored;
        }
        for (size_t i = 0; i < written.size(); ++i) {
            auto* table = pageTable(written[i].key);
            if (!table) continue;
            const auto entry = table->find(written[i].page);
            if (entry == table->end()) continue;
            PageSlot& slot = entry->second;
            if (slot.state != PageSlot::Stored && slot.value.buffer.data() != written[i].bytes.buffer.data()) continue;
            slot = PageSlot{};
            slot.storedSize = locations[i].first;
            slot.entryIndex = locations[i].second;
            slot.state = PageSlot::Stored;
        }
    }
    setStoragePath(path);
    setModified(false, 0);
    removeObsoleteFiles();
}

void MeshModel::writeModelParams(XmlElement& element) const
{
    if (!pageScales_.empty()) {
        XmlElement* pages = element.addChild("pages");
        for (const auto& [page, scale] : pageScales_) {
            XmlElement* p = pages->addChild("page");
            p->setAttribute("id", std::to_string(page));
            XmlElement* s = p->addChild("scale");
            s->setAttribute("x", formatDouble17(scale.first));
            s->setAttribute("y", formatDouble17(scale.second));
        }
    }
    const ChunkRegion r = region();
    const std::vector<int32_t> index = blockIndex(), node = blockNode();
    if (!r.isEmpty() || !index.empty() || !node.empty()) {
        XmlElement* block = element.addChild("block");
        if (!r.isEmpty()) writeRegion(block, r);
        if (!index.empty()) block->addChild("index", Variant(formatIntList(index)));
        if (!node.empty()) block->addChild("node", Variant(formatIntList(node)));
    }
    XmlElement* params = element.addChild("params");
    params->addChild("dataType", Variant(dataTypeToString(dataType_)));
    writeBandLabels(bands_, *params->addChild("bands"));
    if (const auto color = ownColor())
        params->addChild("color", Variant(formatColorHex({(*color)[0], (*color)[1], (*color)[2], (*color)[3]})));
}

void MeshModel::writeTextureParams(XmlElement& element, const Texture& texture) const
{
    const std::vector<std::string> bands = texture.bands();
    if (texture.dataType() == DataTypeUndefined && bands.empty()) return;
    XmlElement* params = element.addChild("params");
    if (texture.dataType() != DataTypeUndefined) params->addChild("dataType", Variant(dataTypeToString(texture.dataType())));
    if (!bands.empty()) writeBandLabels(bands, *params->addChild("bands"));
}

} // namespace omb
