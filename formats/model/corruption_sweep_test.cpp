// Damaged OBJ, PLY and GLB files, truncated and with flipped bits, end in an
// exception or a model whose indices are all valid; never a crash or a hang
// (the sanitizer build runs this).

#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "document/mesh/mesh.h"
#include "formats/model/model_reader_gltf.h"
#include "formats/model/model_reader_obj.h"
#include "formats/model/model_reader_ply.h"
#include "formats/model/model_writer_gltf.h"
#include "formats/model/model_writer_obj.h"
#include "formats/model/model_writer_ply.h"
#include "formats/testing/model_fixtures.h"

namespace omb {
namespace {

// Reads one damaged copy; true when it ended in an exception or a valid model.
using Reader = bool (*)(const std::string& bytes, Model& model);

bool readPly(const std::string& bytes, Model& model)
{
    std::istringstream in(bytes);
    return ModelReaderPLY().readModel(model, in, ProgressCallback());
}

bool readObj(const std::string& bytes, Model& model)
{
    std::istringstream in(bytes);
    const bool ok = ModelReaderOBJ().parseObj(model, in, ProgressCallback());
    // OBJ indices are kept as read; the import repairs them before use.
    if (ok) model.repair();
    return ok;
}

bool readGlb(const std::string& bytes, Model& model)
{
    std::istringstream in(bytes);
    ModelReaderGLTF reader;
    try {
        return readGlbScene(reader, model, in, matrix4x4<double>::identity());
    } catch (const std::exception&) {
        return false;
    }
}

void sweep(const std::string& name, const std::string& good, Reader read)
{
    std::mt19937 random(12345);
    std::vector<std::string> damaged;
    for (size_t cut = 0; cut < good.size(); cut += std::max<size_t>(1, good.size() / 60)) damaged.push_back(good.substr(0, cut));
    for (int i = 0; i < 300; ++i) {
        std::string copy = good;
        const int flips = 1 + int(random() % 4);
        for (int k = 0; k < flips; ++k) copy[random() % copy.size()] ^= char(1 << (random() % 8));
        damaged.push_back(copy);
    }
    int accepted = 0;
    for (size_t i = 0; i < damaged.size(); ++i) {
        Model model;
        try {
            if (read(damaged[i], model)) {
                ++accepted;
                EXPECT_TRUE(testing::indicesValid(*model.mesh())) << name << " copy " << i;
            }
        } catch (const std::exception&) {
        }
    }
    Model intact;
    EXPECT_TRUE(read(good, intact)) << name;
    EXPECT_GT(accepted, 0) << name;  // some damage (in values) still reads
}

TEST(CorruptionSweep, DamagedFilesNeverCrash)
{
    auto model = testing::makeCube(3, true);
    model->setTextureImage(0, testing::makePage(ImageFormatPNG, 0), Model::DiffuseMap);
    FileMap files;
    ModelWriterPLY ply;
    ASSERT_TRUE(ply.writeToMemory(*model, &files, "b.ply", ProgressCallback()));
    ply.binary = false;
    ASSERT_TRUE(ply.writeToMemory(*model, &files, "a.ply", ProgressCallback()));
    ModelWriterOBJ obj;
    ASSERT_TRUE(obj.writeToMemory(*model, &files, "m.obj", ProgressCallback()));
    ModelWriterGLTF glb;
    glb.textureFormat = ImageFormatPNG;
    ASSERT_TRUE(glb.writeToMemory(*model, &files, "m.glb", ProgressCallback()));
    glb.dracoCompression = true;
    ASSERT_TRUE(glb.writeToMemory(*model, &files, "d.glb", ProgressCallback()));

    sweep("binary PLY", files.at("b.ply"), readPly);
    sweep("ascii PLY", files.at("a.ply"), readPly);
    sweep("OBJ", files.at("m.obj"), readObj);
    sweep("GLB", files.at("m.glb"), readGlb);
    sweep("Draco GLB", files.at("d.glb"), readGlb);
}

} // namespace
} // namespace omb
