#include "tasks/project/task_load_project.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <stdexcept>
#include <tuple>

#include "base/fs/path.h"
#include "base/number_format.h"
#include "base/fs/relative_path.h"
#include "base/text.h"
#include "base/xml/xml_io.h"
#include "document/archive/project_archive_reader.h"
#include "document/camera_base.h"
#include "document/chunk.h"
#include "document/frame.h"
#include "document/frame_objects.h"
#include "document/metadata_values.h"
#include "document/sensor.h"
#include "document/workspace/workspace.h"
#include "document/xml/document_context.h"
#include "image/io/image_format.h"
#include "image/io/image_info.h"

namespace omb {

namespace {

// Camera filter 0x40: the regular cameras.
constexpr int kRegularCameras = 0x40;

int64_t metaNumber(MetaData& meta, const std::string& key)
{
    return meta.contains(key) ? static_cast<int64_t>(parseMetaFloat(meta.get(key))) : 0;
}

std::string textField(const ImageInfo& info, int key)
{
    const auto it = info.metadata.find(key);
    return it == info.metadata.end() ? std::string() : it->second.toString();
}

// Finds or makes the sensor for the images of one kind: the same size and
// camera model. Sensors the chunk's cameras use already are found by their
// size and label.
class SensorAssigner {
public:
    void prepare(const std::shared_ptr<Chunk>& chunk)
    {
        chunk_ = chunk;
        sensors_.clear();
        for (const auto& camera : chunk->cameras(0))
            if (const auto sensor = camera->sensor())
                sensors_.emplace(Kind{sensor->width(), sensor->height(), sensor->label()}, sensor);
    }

    std::shared_ptr<Sensor> assign(const ImageInfo& info)
    {
        const Kind kind{info.width, info.height, textField(info, MetaModel)};
        if (const auto it = sensors_.find(kind); it != sensors_.end()) return it->second;
        auto sensor = chunk_->addSensor();
        sensor->setLabel(std::get<2>(kind));
        if (info.width != 0 || info.height != 0) sensor->setResolution(info.width, info.height);
        sensors_.emplace(kind, sensor);
        return sensor;
    }

private:
    using Kind = std::tuple<uint64_t, uint64_t, std::string>;
    std::shared_ptr<Chunk> chunk_;
    std::map<Kind, std::shared_ptr<Sensor>> sensors_;
};

// Reads the image of a camera's photo and gives the camera a new photo
// record with the image's size; false (camera unchanged) when the file is
// missing or not an image.
bool completePhoto(Camera& camera, ImageInfo& info)
{
    const auto photo = camera.photo();
    if (!photo) return false;
    const std::string path = photo->path();
    const uint64_t layer = photo->layer();
    MetaData old = photo->meta();
    // Only plain files: opening a pipe or a device named by a project would
    // block or read without end.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return false;
    std::ifstream stream(path, std::ios::binary);
    if (!stream) return false;
    if (!readImageInfo(stream, ImageFormatNone, static_cast<size_t>(layer), info)) return false;

    auto fresh = std::make_shared<Photo>();
    fresh->setPath(forwardSlashes(absolutePath(path)));
    fresh->setLayer(layer);
    MetaData meta;
    meta.merge(old);
    // The size just read wins over a stored zero.
    meta.setImageWidth(info.width);
    meta.setImageHeight(info.height);
    fresh->setMeta(meta);
    camera.setPhoto(fresh);

    const auto base = camera.cameraBase();
    if (!base) return true;
    if (base->label().empty()) base->setLabel(fileName(path));
    if (base->orientation() == 0) {
        int64_t orientation = metaNumber(meta, "Exif/Orientation");
        if (orientation == 0) orientation = parseInt64(textField(info, MetaOrientation));
        if (orientation != 0) base->setOrientation(static_cast<int32_t>(orientation));
    }
    return true;
}

} // namespace

void TaskLoadProjectParams::code(TaskParamMap& map, const CodingMode& mode)
{
    const TaskLoadProjectParams d;
    map.codeString("path", path, d.path, mode, "Path to project file.");
    map.codeBool("read_only", read_only, d.read_only, mode, "Open project in read only mode.");
    map.codeBool("archive", archive, d.archive, mode, "Override project format when using non-standard file extension.");
}

void TaskLoadProject::readXmlProject(const std::shared_ptr<Workspace>& workspace, const std::string& path,
                                     const ProgressCallback& progress)
{
    const XmlElementPtr root = parseXmlFile(path);
    if (root->name() != "document") throw std::runtime_error("Invalid project file");
    checkProjectVersion(root->attribute("version", std::string()));
    std::string folder = root->attribute("path", std::string());
    if (folder.empty()) throw std::runtime_error("Missing files folder path");
    const size_t at = folder.find("{projectname}");
    if (at != std::string::npos) folder.replace(at, 13, fileStem(path));
    workspace->setDocumentPath(makeAbsoluteLocation(folder, path, false));
    workspace->setLoaded(false);
    workspace->setModified(false, false);
    if (workspace->documentPath().empty()) return;
    if (!workspace->isLoaded()) {
        if (!params_.read_only) workspace->tryLock(false);
        workspace->load(ProgressCallback());
    }
    if (params_.load_all) loadAll(workspace, progress);
}

void TaskLoadProject::loadAll(const std::shared_ptr<Workspace>& workspace, const ProgressCallback& progress)
{
    const std::vector<int> keys = workspace->chunkKeysInOrder();
    for (size_t i = 0; i < keys.size(); ++i) {
        const ProgressAdaptor chunkRange(progress, 100.0 * i / keys.size(), 100.0 * (i + 1) / keys.size());
        const auto chunk = workspace->loadedChunk(keys[i]);
        if (!chunk) continue;
        chunkRange.progress(5);
        const std::vector<int> frames = chunk->frameKeysInOrder();
        for (size_t j = 0; j < frames.size(); ++j) {
            const ProgressAdaptor frameRange(chunkRange, 5 + 95.0 * j / frames.size(), 5 + 95.0 * (j + 1) / frames.size());
            const auto frame = chunk->loadedFrame(frames[j]);
            if (!frame) continue;
            // Bringing every asset into memory.
            frame->allAssets();
            frameRange.progress(100);
        }
        chunkRange.progress(100);
    }
}

void TaskLoadProject::applyToDocument(const std::shared_ptr<Workspace>& workspace, const ProgressCallback& progress)
{
    const std::string extension = toLower(fileExtension(params_.path));
    progress.setStatus("Loading project...");
    params_.path = forwardSlashes(absolutePath(params_.path));
    const auto start = std::chrono::steady_clock::now();
    const ProgressAdaptor reading(progress, 0, 95, true);
    if (extension == ".wdz" || extension == ".qdw")
        throw std::runtime_error("Unsupported project format: " + extension);
    bool archiveKind = true;
    if (extension == ".cvx" || (extension != ".cvz" && !params_.archive)) {
        archiveKind = false;
        readXmlProject(workspace, params_.path, reading);
    } else {
        ProjectArchiveReader reader(workspace);
        reader.load(params_.path, reading);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cout << "loaded project in " << (seconds < 0 ? 0 : seconds) << " sec" << std::endl;
    workspace->setPath(params_.path);
    workspace->setModified(false, true);
    const bool autoComplete = boolFromText(workspace->meta().get("Project/AutoCompleteNeeded", "false"));
    if (params_.load_all || archiveKind || autoComplete) {
        const ProgressAdaptor photos(progress, 95, 100, true);
        const auto chunks = workspace->loadedChunks();
        for (size_t i = 0; i < chunks.size(); ++i) {
            const ProgressAdaptor range(photos, 100.0 * i / chunks.size(), 100.0 * (i + 1) / chunks.size());
            loadPhotos(chunks[i], range);
        }
    }
}

void TaskLoadProject::loadPhotos(const std::shared_ptr<Chunk>& chunk, const ProgressCallback& progress)
{
    if (!chunk) return;
    std::vector<std::shared_ptr<Camera>> candidates;
    for (const auto& frame : chunk->loadedFrames())
        for (const auto& camera : frame->cameras(kRegularCameras)) {
            const auto photo = camera->photo();
            if (!photo) continue;
            MetaData meta = photo->meta();
            if (metaNumber(meta, "File/ImageWidth") == 0 && metaNumber(meta, "File/ImageHeight") == 0)
                candidates.push_back(camera);
        }
    std::map<int, ImageInfo> infos;
    if (!candidates.empty()) {
        progress.setStatus("Loading photos...");
        for (size_t i = 0; i < candidates.size(); ++i) {
            progress.progress(100.0 * i / candidates.size());
            ImageInfo info;
            if (completePhoto(*candidates[i], info)) infos[candidates[i]->key()] = info;
        }
    }

    SensorAssigner assigner;
    bool prepared = false;
    for (const auto& camera : chunk->cameras(kRegularCameras)) {
        const ImageInfo& info = infos[camera->key()];
        if (const auto sensor = camera->sensor()) {
            if (sensor->width() != 0 || sensor->height() != 0 || sensor->isFilm()) continue;
            if (info.width != 0 || info.height != 0) sensor->setResolution(info.width, info.height);
            continue;
        }
        if (!prepared) {
            assigner.prepare(chunk);
            prepared = true;
        }
        camera->setSensor(assigner.assign(info));
    }
}

} // namespace omb
