#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "base/errors.h"
#include "document/asset_base.h"
#include "document/chunk.h"
#include "document/frame.h"
#include "document/mesh/mesh_model.h"
#include "document/null_object.h"
#include "document/testing/temp_folder.h"
#include "formats/model/model_reader.h"
#include "formats/model/model_reader_obj.h"
#include "formats/model/model_writer_obj.h"
#include "formats/tasks/model_task_support.h"
#include "formats/tasks/task_export_model.h"
#include "formats/tasks/task_import_model.h"
#include "formats/testing/model_fixtures.h"

namespace omb {
namespace {

using testing::TempFolder;

// A textured cube moved far from the origin, written as OBJ + MTL + PNG.
std::string writeCube(const TempFolder& dir, const std::string& name)
{
    auto model = testing::makeCube();
    for (auto& v : model->mesh()->vertices) v.x += 1000;
    model->setTextureImage(0, testing::makePage(ImageFormatPNG, 3, 16, 16), Model::DiffuseMap);
    ModelWriterOBJ w;
    w.textureFormat = ImageFormatPNG;
    const std::string path = dir / name;
    EXPECT_TRUE(w.writeFile(*model, path, ProgressCallback()));
    return path;
}

std::shared_ptr<Chunk> chunkWithFrames(int frames)
{
    auto chunk = makeChunk();
    for (int i = 0; i < frames; ++i) chunk->addFrame();
    return chunk;
}

// What the run writes to standard output.
std::string logOf(const std::function<void()>& f)
{
    ::testing::internal::CaptureStdout();
    try {
        f();
    } catch (...) {
        ::testing::internal::GetCapturedStdout();
        throw;
    }
    return ::testing::internal::GetCapturedStdout();
}

std::string errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

TEST(ModelTasks, ImportPlacesTheModelUnderANewLabelledRecord)
{
    TempFolder dir;
    const std::string path = writeCube(dir, "site.part1.obj");
    auto chunk = chunkWithFrames(1);
    TaskImportModel task(importModelParamsForPath(path));
    const std::string log = logOf([&] { task.runChunk(chunk, ProgressCallback()); });
    EXPECT_NE(log.find("Faces: 12\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Texture: 16 x 16, 3 bands, uint8\n"), std::string::npos) << log;

    const auto record = chunk->activeModelAsset();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->label(), "site.part1");
    const auto model = std::dynamic_pointer_cast<MeshModel>(chunk->activeFrame()->activeAsset(MeshModel::kTypeIndex));
    ASSERT_TRUE(model);
    const MeshPtr mesh = model->model();
    ASSERT_EQ(mesh->faces.size(), 12u);
    // The reader's offset is given back: the cube stays where the file has it.
    const bbox3<float> box = mesh->boundingBox();
    EXPECT_FLOAT_EQ(box.min.x, 1000);
    EXPECT_FLOAT_EQ(box.max.x, 1001);

    // A second import without replace_asset adds a record; with it, replaces.
    task.runChunk(chunk, ProgressCallback());
    EXPECT_EQ(chunk->modelAssets().size(), 2u);
    task.params().replace_asset = true;
    task.runChunk(chunk, ProgressCallback());
    EXPECT_EQ(chunk->modelAssets().size(), 2u);
}

TEST(ModelTasks, ImportErrorsNameTheProblem)
{
    TempFolder dir;
    writeCube(dir, "c.obj");
    std::filesystem::copy_file(dir / "c.obj", dir / "c.gltf");
    { std::ofstream(dir / "broken.ply") << "ply\nformat nonsense\n"; }
    { std::ofstream(dir / "empty.obj"); }
    auto chunk = chunkWithFrames(1);
    const struct {
        std::string path;
        std::string error;
    } cases[] = {
        {dir / "c.gltf", "Null reader"},
        {dir / "c.unknown", "Null reader"},
        {dir / "missing.obj", "missing.obj"},
        {dir / "broken.ply", "broken.ply"},
        {dir / "empty.obj", "Can't import model: " + dir / "empty.obj"},
    };
    for (const auto& c : cases) {
        TaskImportModel task(importModelParamsForPath(c.path));
        const std::string error = errorOf([&] { task.runChunk(chunk, ProgressCallback()); });
        EXPECT_NE(error.find(c.error), std::string::npos) << c.path << ": " << error;
    }
    EXPECT_TRUE(chunk->modelAssets().empty());

    TaskImportModel upper(importModelParamsForPath(dir / "C.OBJ"));
    std::filesystem::copy_file(dir / "c.obj", dir / "C.OBJ");
    logOf([&] { upper.runChunk(chunk, ProgressCallback()); });
    EXPECT_EQ(chunk->modelAssets().size(), 1u);
    EXPECT_THROW(upper.runChunk(nullptr, ProgressCallback()), null_chunk);
    EXPECT_THROW(upper.runChunk(makeChunk(), ProgressCallback()), null_frame);
}

TEST(ModelTasks, ImportPerFrameSkipsEmptyEntriesAndMissingFrames)
{
    TempFolder dir;
    const std::string path = writeCube(dir, "f.obj");
    auto chunk = chunkWithFrames(2);
    TaskImportModelParams params;
    params.frame_paths = {path, "", path};
    TaskImportModel task(params);
    logOf([&] { task.runChunk(chunk, ProgressCallback()); });
    const auto frames = chunk->frames();
    EXPECT_EQ(frames[0]->assets(MeshModel::kTypeIndex, 0).size(), 1u);
    EXPECT_EQ(frames[1]->assets(MeshModel::kTypeIndex, 0).size(), 0u);
}

TEST(ModelTasks, ImportLogsThePageCountOfSeveralPages)
{
    TempFolder dir;
    auto cube = testing::makeCube(3);
    for (uint64_t page = 0; page < 3; ++page)
        cube->setTextureImage(page, testing::makePage(ImageFormatPNG, int(page), 8, 4), Model::DiffuseMap);
    ModelWriterOBJ w;
    w.textureFormat = ImageFormatPNG;
    ASSERT_TRUE(w.writeFile(*cube, dir / "p.obj", ProgressCallback()));
    auto chunk = chunkWithFrames(1);
    TaskImportModelParams params = importModelParamsForPath(dir / "p.obj");
    params.replace_asset = true; // without an active model: a new record, as without the flag
    TaskImportModel task(params);
    const std::string log = logOf([&] { task.runChunk(chunk, ProgressCallback()); });
    EXPECT_NE(log.find("Texture: 8 x 4 x 3, 3 bands, uint8\n"), std::string::npos) << log;
    EXPECT_EQ(chunk->modelAssets().size(), 1u);
}

// Imports the cube and labels its record.
std::shared_ptr<Chunk> importedCube(const TempFolder& dir, const std::string& label)
{
    const std::string path = writeCube(dir, "in.obj");
    auto chunk = chunkWithFrames(1);
    TaskImportModel task(importModelParamsForPath(path));
    logOf([&] { task.runChunk(chunk, ProgressCallback()); });
    chunk->activeModelAsset()->setLabel(label);
    return chunk;
}

TEST(ModelTasks, ExportWritesModelTexturesAndWorldFile)
{
    TempFolder dir;
    auto chunk = importedCube(dir, "scan");
    TaskExportModelParams params;
    params.path = dir / "out/{asset}.obj";
    params.texture_format = ImageFormatPNG;
    params.shift = {100, 200, 0};
    params.save_world = true;
    TaskExportModel task(params);
    const std::string log = logOf([&] { task.runFrame(chunk->activeFrame(), ProgressCallback()); });
    EXPECT_NE(log.find("model size: 12 faces, "), std::string::npos) << log;
    EXPECT_NE(log.find("texture: 16 x 16 x 1, 3 bands, uint8"), std::string::npos) << log;

    Model back;
    ASSERT_TRUE(ModelReaderOBJ().read(back, dir / "out/scan.obj", ProgressCallback()));
    EXPECT_EQ(back.mesh()->faces.size(), 12u);
    EXPECT_EQ(back.texturePageCount(Model::DiffuseMap), 1u);
    EXPECT_FLOAT_EQ(back.mesh()->boundingBox().min.x, 900); // shifted by -100
    std::stringstream world;
    world << std::ifstream(dir / "out/scan.wld3").rdbuf();
    EXPECT_EQ(world.str(), "0,0,0 100,200,0\n1,0,1 101,200,1\n");
    EXPECT_TRUE(std::filesystem::exists(dir / "out/scan.prj"));
}

// glTF files are y-up: the export turns the axes and the import turns them back.
TEST(ModelTasks, GlbRoundTripKeepsThePlacement)
{
    TempFolder dir;
    auto chunk = importedCube(dir, "cube");
    TaskExportModelParams params;
    params.path = dir / "cube.glb";
    params.texture_format = ImageFormatPNG;
    TaskExportModel exportTask(params);
    logOf([&] { exportTask.runFrame(chunk->activeFrame(), ProgressCallback()); });

    Model raw;
    ASSERT_TRUE(createModelReader(int(ModelFormat::ModelFormatGLTF))->read(raw, dir / "cube.glb", ProgressCallback()));
    const bbox3<float> turned = raw.mesh()->boundingBox();
    EXPECT_FLOAT_EQ(turned.min.x, 1000);
    EXPECT_FLOAT_EQ(turned.min.z, -1); // z of the file is -y of the model
    EXPECT_FLOAT_EQ(turned.max.y, 1);  // y of the file is z of the model

    auto again = chunkWithFrames(1);
    TaskImportModel importTask(importModelParamsForPath(dir / "cube.glb"));
    logOf([&] { importTask.runChunk(again, ProgressCallback()); });
    const auto model = std::dynamic_pointer_cast<MeshModel>(again->activeFrame()->activeAsset(MeshModel::kTypeIndex));
    ASSERT_TRUE(model);
    const bbox3<float> box = model->model()->boundingBox();
    EXPECT_FLOAT_EQ(box.min.x, 1000);
    EXPECT_FLOAT_EQ(box.min.y, 0);
    EXPECT_FLOAT_EQ(box.max.z, 1);
    EXPECT_EQ(model->statistics().faceCount, 12u);
}

// Labels come from project files: they must not lead outside the chosen folder.
TEST(ModelTasks, ExportLabelsNeverLeaveTheChosenFolder)
{
    const struct {
        std::string label;
        std::string file;
    } cases[] = {
        {"../../escape", ".._.._escape.obj"},
        {"a/b\\c", "a_b_c.obj"},
        {"..", "_.obj"},
        {"/etc/passwd", "_etc_passwd.obj"},
    };
    for (const auto& c : cases) {
        TempFolder dir;
        auto chunk = importedCube(dir, c.label);
        TaskExportModelParams params;
        params.path = dir / "out/sub/{asset}.obj";
        params.save_texture = false;
        TaskExportModel task(params);
        logOf([&] { task.runFrame(chunk->activeFrame(), ProgressCallback()); });
        EXPECT_TRUE(std::filesystem::exists(dir / ("out/sub/" + c.file))) << c.label;
        size_t files = 0;
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path()))
            if (e.is_regular_file() && e.path().extension() == ".obj") ++files;
        EXPECT_EQ(files, 2u) << c.label; // the input and the one export
    }
    EXPECT_EQ(fileNameFromLabel(""), "_");
    EXPECT_EQ(fileNameFromLabel("..a"), "..a");
}

TEST(ModelTasks, ExportFormatErrorsComeBeforeAnyFile)
{
    TempFolder dir;
    auto chunk = importedCube(dir, "m");
    const struct {
        std::string path;
        ModelFormat format;
        std::string error;
    } cases[] = {
        {dir / "x/m.unknown", ModelFormat::ModelFormatNone, "Unsupported format"},
        {dir / "x/m.3ds", ModelFormat::ModelFormatNone, "Null writer"},
        {dir / "x/m.obj", ModelFormat::ModelFormat3DS, "Null writer"},
    };
    for (const auto& c : cases) {
        TaskExportModelParams params;
        params.path = c.path;
        params.format = c.format;
        TaskExportModel task(params);
        EXPECT_EQ(errorOf([&] { task.runFrame(chunk->activeFrame(), ProgressCallback()); }), c.error);
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "x"));

    TaskExportModelParams missing;
    missing.path = dir / "m.obj";
    missing.model = 7;
    TaskExportModel task(missing);
    EXPECT_FALSE(task.canRunOnFrame(chunk->activeFrame()));
    EXPECT_THROW(task.runFrame(chunk->activeFrame(), ProgressCallback()), null_model);
}

} // namespace
} // namespace omb
