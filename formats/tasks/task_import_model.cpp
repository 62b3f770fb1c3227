#include "formats/tasks/task_import_model.h"

#include <iostream>
#include <stdexcept>

#include "base/errors.h"
#include "base/fs/path.h"
#include "base/values/data_type.h"
#include "crs/coordinate_transformer.h"
#include "document/asset_base.h"
#include "document/chunk.h"
#include "document/frame.h"
#include "document/mesh/mesh_model.h"
#include "document/null_object.h"
#include "formats/model/model_format.h"
#include "formats/model/model_reader.h"
#include "formats/model/texture_loading.h"
#include "image/io/image_format.h"
#include "image/io/image_info.h"
#include "formats/tasks/model_task_support.h"

namespace omb {

namespace {

struct ImportJob {
    int frameKey;
    std::string path;
};

void logTexture(const MeshModel& model)
{
    const auto texture = model.texture(Model::DiffuseMap);
    if (!texture) return;
    const std::set<size_t> pages = model.pageIndexesByKey(texture->key());
    if (pages.empty()) return;
    const ImageBlob blob = model.pageImageByKey(texture->key(), *pages.begin(), false);
    if (blobIsEmpty(blob)) return;
    const ImageInfo info = readImageInfoOfBlob(blob);
    if (info.width == 0 || info.height == 0) return;
    std::cout << "Texture: " << info.width << " x " << info.height;
    if (pages.size() > 1) std::cout << " x " << pages.size();
    std::cout << ", " << info.channels << " bands, " << dataTypeName(info.dataType) << std::endl;
}

} // namespace

void TaskImportModel::readModel(const std::shared_ptr<Chunk>& chunk, MeshModel& model, CoordinateSystem& modelCrs,
                                matrix4x4<double>& offset, const std::string& path, const ProgressCallback& progress)
{
    if (!chunk) throw null_chunk();
    modelCrs = params_.crs;
    if (modelCrs.hasLocalDatum()) modelCrs = CoordinateSystem();

    CoordinateTransformer transformer;
    if (modelCrs.isDefined()) {
        // The vertices would have to pass from the system's geographic base
        // into its own frame.
        throw std::runtime_error("Unsupported coordinate system transformation");
    } else {
        CoordinateSystem base{std::string("LOCAL")};
        if (chunk->hasCompleteTransform()) base = chunk->crs();
        requireMatrixOnlyOperation(base, params_.crs);
        transformer = CoordinateTransformer(chunk->transform().matrix());
        transformer.appendMatrix(shiftMatrix(params_.shift));
    }

    int format = int(params_.format);
    if (format == 0) format = int(modelFormatFromPath(path));
    if (format == int(ModelFormat::ModelFormatGLTF)) transformer.appendMatrix(gltfAxesMatrix());

    std::unique_ptr<ModelReader> reader = createModelReader(format);
    if (!reader) throw std::runtime_error("Null reader");
    reader->transformer = &transformer;
    reader->shiftFixed = false;

    progress.setStatus("Importing model...");
    Model data;
    // A file without a single vertex is refused rather than imported as an
    // empty model that every later step would fail on.
    if (!reader->read(data, path, progress) || !data.mesh() || data.mesh()->vertices.empty())
        throw file_io_error("Can't import model: " + path);
    offset = translationMatrix(reader->shift);

    data.repair();
    if (params_.decode_udim) decodeUdimLayout(data);
    model.assignModel(data);
    model.updateStatistics();

    std::cout << "Faces: " << model.statistics().faceCount << std::endl;
    std::cout << "Vertices: " << model.vertexCount() << std::endl;
    logTexture(model);
}

void TaskImportModel::importInto(const std::shared_ptr<Chunk>& chunk, MeshModel& model, const std::string& path,
                                 const ProgressCallback& progress)
{
    CoordinateSystem modelCrs;
    matrix4x4<double> offset{};
    readModel(chunk, model, modelCrs, offset, path, progress);
    transformModel(model, offset);
}

matrix4x4<double> TaskImportModel::assetFrameMatrix(const AssetBase& /*record*/, const CoordinateSystem& /*modelCrs*/,
                                                    const matrix4x4<double>& offset)
{
    return offset;
}

void TaskImportModel::applyToChunk(const std::shared_ptr<Chunk>& chunk, const ProgressCallback& progress)
{
    if (!chunk) throw null_chunk();
    std::vector<ImportJob> jobs;
    if (params_.frame_paths.empty()) {
        const auto frame = chunk->activeFrame();
        if (!frame) throw null_frame();
        jobs.push_back({frame->key(), params_.path});
    } else {
        const std::vector<int> keys = chunk->frameKeysInOrder();
        for (size_t i = 0; i < params_.frame_paths.size(); ++i)
            if (!params_.frame_paths[i].empty() && i < keys.size()) jobs.push_back({keys[i], params_.frame_paths[i]});
    }

    int targetKey = params_.replace_asset ? chunk->activeAssetKey(MeshModel::kTypeIndex) : -1;
    const size_t n = jobs.size();
    for (size_t i = 0; i < n; ++i) {
        const ProgressAdaptor range(progress, 100.0 * i / n, 100.0 * (i + 1) / n);
        const auto frame = chunk->loadedFrame(jobs[i].frameKey);
        if (!frame) throw null_frame();

        MeshModelPtr model = makeSharedMeshModel();
        CoordinateSystem modelCrs;
        matrix4x4<double> offset{};
        readModel(chunk, *model, modelCrs, offset, jobs[i].path, range);

        // A grouped model whose region holds the new model's centre.
        std::shared_ptr<MeshModel> target;
        const auto group = chunk->activeAssetGroup(MeshModel::kTypeIndex);
        const MeshPtr mesh = model->model();
        if (group && mesh && !mesh->faces.empty()) {
            const bbox3<float> box = mesh->boundingBox();
            const vector3<double> centre{(double(box.min.x) + box.max.x) / 2, (double(box.min.y) + box.max.y) / 2,
                                         (double(box.min.z) + box.max.z) / 2};
            for (const auto& asset : frame->assets(MeshModel::kTypeIndex, 0)) {
                const auto candidate = std::dynamic_pointer_cast<MeshModel>(asset);
                const auto record = candidate ? candidate->assetBase() : nullptr;
                if (!record || record->group() != group || candidate->region().isEmpty()) continue;
                const vector3<double> mapped = assetFrameMatrix(*record, modelCrs, offset).transformPoint(centre);
                if (candidate->region().contains(mapped)) {
                    target = candidate;
                    break;
                }
            }
        }
        if (!target) target = std::dynamic_pointer_cast<MeshModel>(frame->activeAsset(MeshModel::kTypeIndex));

        const auto targetRecord = target ? target->assetBase() : nullptr;
        if (targetRecord && targetRecord->group()) {
            model->setRegion(target->region());
            transformModel(*model, assetFrameMatrix(*targetRecord, modelCrs, offset));
            frame->setAsset(MeshModel::kTypeIndex, targetRecord->key(), model);
        } else {
            chunk->setActiveAssetGroup(MeshModel::kTypeIndex, -1);
            std::shared_ptr<AssetBase> record = targetKey != -1 ? chunk->modelAsset(targetKey) : nullptr;
            if (record) {
                transformModel(*model, assetFrameMatrix(*record, modelCrs, offset));
            } else {
                transformModel(*model, offset);
                record = chunk->addModel();
                targetKey = record->key();
                chunk->setActiveModel(targetKey);
            }
            frame->setAsset(MeshModel::kTypeIndex, record->key(), model);
            record->setLabel(fileStem(jobs[i].path));
        }
        progress.progress(100.0 * (i + 1) / n);
    }
    if (chunk->region().isEmpty()) chunk->resetRegion();
}

} // namespace omb
