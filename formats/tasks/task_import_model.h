#pragma once
// TaskImportModel: reads a model file into a chunk as a mesh model asset.
// Without frame_paths it imports "path" into the chunk's active frame; with
// them it imports the i-th path into the frame at index i. Each model goes
// under a new model record, under the chunk's active record
// (replace_asset), or, in a chunk whose models are grouped, in place of the
// grouped model whose region holds the new model's centre.
//
// Vertices are read through the chunk transform and the record's shift; the
// reader takes the first vertex as offset, which is added back to the mesh
// (model records carry no transform of their own here). Import in a
// georeferenced system that needs a coordinate operation is refused with
// "Unsupported coordinate system transformation".

#include <memory>
#include <string>

#include "base/geom/matrix.h"
#include "crs/coordinate_system.h"
#include "tasks/abstract_task.h"
#include "tasks/task_import_model_params.h"

namespace omb {

class AssetBase;
class MeshModel;

class TaskImportModel : public AbstractTask {
public:
    TaskImportModel() = default;
    explicit TaskImportModel(const TaskImportModelParams& params) : params_(params) {}
    const TaskImportModelParams& params() const override { return params_; }
    TaskImportModelParams& params() override { return params_; }

    // True exactly when a chunk is given.
    bool canRunOnChunk(const std::shared_ptr<Chunk>& chunk) override { return chunk != nullptr; }

    // Reads one file into the model with the record's settings. modelCrs
    // receives the system of the imported vertices (undefined for the
    // chunk's own frame), offset the translation by the reader's offset.
    // Fails with null_chunk, std::runtime_error "Null reader" for a format
    // without a reader, file_io_error "Can't import model: <path>" when the
    // reader gives up or the file holds no vertex, and the reader's own errors.
    void readModel(const std::shared_ptr<Chunk>& chunk, MeshModel& model, CoordinateSystem& modelCrs,
                   matrix4x4<double>& offset, const std::string& path, const ProgressCallback& progress);
    // readModel, then the offset applied to the model's vertices; for
    // callers that place the model themselves.
    void importInto(const std::shared_ptr<Chunk>& chunk, MeshModel& model, const std::string& path,
                    const ProgressCallback& progress);
    // The matrix from the imported vertices into the coordinates of a model
    // record: the offset itself, records holding no transform of their own.
    static matrix4x4<double> assetFrameMatrix(const AssetBase& record, const CoordinateSystem& modelCrs,
                                              const matrix4x4<double>& offset);

protected:
    void applyToChunk(const std::shared_ptr<Chunk>& chunk, const ProgressCallback& progress) override;

private:
    TaskImportModelParams params_;
};

} // namespace omb
