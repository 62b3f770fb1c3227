#include "formats/tasks/task_export_model.h"

#include <cmath>
#include <iostream>
#include <stdexcept>

#include "base/errors.h"
#include "base/fs/file_basics.h"
#include "base/fs/file_ops.h"
#include "base/fs/path.h"
#include "base/io/utf8_fstream.h"
#include "base/values/data_type.h"
#include "crs/coordinate_system.h"
#include "crs/coordinate_transformer.h"
#include "document/chunk.h"
#include "document/frame.h"
#include "document/frame_objects.h"
#include "document/marker_base.h"
#include "document/mesh/mesh_model.h"
#include "document/null_object.h"
#include "formats/model/model_format.h"
#include "formats/model/model_writer.h"
#include "formats/tasks/model_task_support.h"
#include "image/io/image_format.h"
#include "image/io/image_info.h"

namespace omb {

namespace {

std::shared_ptr<MeshModel> exportedModel(const Frame& frame, uint32_t key)
{
    const auto asset = key == 4294967295u ? frame.activeAsset(MeshModel::kTypeIndex)
                                          : frame.loadedAsset(MeshModel::kTypeIndex, static_cast<int>(key));
    return std::dynamic_pointer_cast<MeshModel>(asset);
}

void addMarkersToExport(const Frame& frame, ModelWriter& writer)
{
    for (const auto& marker : frame.markers(0)) {
        const vector4<double> p = marker->position(false, 0);
        if (p.w == 0) continue;
        const auto base = marker->markerBase();
        writer.addMarker({p.x / p.w, p.y / p.w, p.z / p.w}, base ? base->label() : std::string());
    }
}

} // namespace

bool TaskExportModel::canRunOnFrame(const std::shared_ptr<Frame>& frame)
{
    return frame && exportedModel(*frame, params_.model) != nullptr;
}

void TaskExportModel::applyToFrame(const std::shared_ptr<Frame>& frame, const ProgressCallback& progress)
{
    if (!frame) throw null_frame();
    const auto chunk = frame->chunk();
    if (!chunk) throw null_chunk();
    const auto model = exportedModel(*frame, params_.model);
    if (!model) throw null_model();

    ModelPtr data = model->toModel(true);

    // Clipping works on a copy of the mesh; the model is never changed.
    ChunkRegion regionBox;
    if (params_.clip_to_region) regionBox = chunk->region();
    ChunkRegion blockBox;
    if (params_.clip_to_block) {
        blockBox = model->region();
        if (!blockBox.isEmpty()) {
            const double grow = 2 * params_.block_margin / meanScale(chunk->transform().matrix());
            blockBox.size = {blockBox.size.x + grow, blockBox.size.y + grow, blockBox.size.z + grow};
        }
    }
    if (!regionBox.isEmpty() || !blockBox.isEmpty()) {
        const MeshPtr mesh = data->mesh();
        if (!mesh) throw null_mesh();
        auto copy = std::make_shared<Model>(*data);
        copy->setMesh(mesh->clone());
        const bbox3<float> box = mesh->boundingBox();
        const double t = box.isEmpty() ? 0.0
                                       : 0.0001 * std::sqrt(double(box.max.x - box.min.x) * (box.max.x - box.min.x) +
                                                            double(box.max.y - box.min.y) * (box.max.y - box.min.y) +
                                                            double(box.max.z - box.min.z) * (box.max.z - box.min.z));
        if (!regionBox.isEmpty()) copy->cropToRegion(regionBox, t);
        if (!blockBox.isEmpty()) copy->cropToRegion(blockBox, t);
        data = copy;
    }

    int format = int(params_.format);
    if (format == 0) format = int(modelFormatFromPath(params_.path));
    if (format == 0) throw std::runtime_error("Unsupported format");
    std::unique_ptr<ModelWriter> writer = createModelWriter(format);
    if (!writer) throw std::runtime_error("Null writer");

    if (params_.save_markers) addMarkersToExport(*frame, *writer);

    writer->viewpoint = params_.viewpoint;
    writer->binary = params_.binary;
    writer->precision = params_.precision;
    writer->saveUV = params_.save_uv;
    writer->saveNormals = params_.save_normals;
    writer->saveColors = params_.save_colors;
    writer->saveConfidence = params_.save_confidence;
    writer->saveUdim = params_.save_udim;
    writer->saveAlpha = params_.save_alpha;
    writer->embedTexture = params_.embed_texture;
    writer->colorsRgb8bit = params_.colors_rgb_8bit;
    writer->textureFormat = params_.save_texture ? int32_t(params_.texture_format) : 0;
    if (params_.save_comment) writer->comment = params_.comment;

    // Internal coordinates through the chunk transform into the output
    // system, then the shift.
    CoordinateSystem source{std::string("LOCAL")};
    CoordinateSystem target = chunk->hasCompleteTransform() ? chunk->crsCopy2() : CoordinateSystem();
    if (params_.crs.isDefined()) target = params_.crs;
    requireMatrixOnlyOperation(source, target);
    CoordinateTransformer transformer(chunk->transform().matrix());
    transformer.appendMatrix(shiftMatrix(params_.shift));
    if (format == int(ModelFormat::ModelFormatGLTF) && params_.gltf_y_up) transformer.appendMatrix(gltfAxesMatrix());
    writer->transformer = &transformer;
    progress.setStatus("Saving 3D model...");

    const std::string path = expandExportPath(params_.path, model);
    const std::string folder = parentDirectory(path);
    if (!folder.empty()) createDirectories(folder);

    if (const MeshPtr mesh = data->mesh())
        std::cout << "model size: " << mesh->faces.size() << " faces, " << mesh->vertices.size() << " vertices"
                  << std::endl;
    if (params_.save_texture && (writer->supportedFeatures() & ModelWriter::FeatureTexture)) {
        const std::set<uint64_t> pages = data->texturePages(Model::DiffuseMap);
        if (!pages.empty()) {
            const ImageBlob blob = data->textureImage(*pages.begin(), Model::DiffuseMap);
            if (!blobIsEmpty(blob)) {
                const ImageInfo info = readImageInfoOfBlob(blob);
                if (info.width != 0 && info.height != 0)
                    std::cout << "texture: " << info.width << " x " << info.height << " x " << pages.size() << ", "
                              << info.channels << " bands, " << dataTypeName(info.dataType) << std::endl;
            }
        }
    }

    try {
        if (!writer->writeFile(*data, path, progress)) throw file_io_error("Can't export model: " + path);
    } catch (...) {
        removeFile(path);
        throw;
    }

    if (params_.save_world && !target.definition.isTopocentric()) {
        const std::string world = replaceExtension(path, ".wld3");
        if (!writeWorldFile(world, translationMatrix(params_.shift))) throw file_io_error("Can't save file: " + world);
        utf8::writeTextFile(replaceExtension(path, ".prj"), target.toWkt());
    }
}

} // namespace omb
