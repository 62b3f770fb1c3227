#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tasks/task_export_model_params.h"
#include "tasks/task_import_model_params.h"
#include "tasks/task_remove_lighting_params.h"

namespace omb {
namespace {

std::vector<std::string> codingOrder(AbstractTaskParams& p)
{
    return p.parameterNames(false);
}

TEST(TaskModelParams, IdentityAndCodingOrder)
{
    TaskImportModelParams import;
    TaskExportModelParams exportParams;
    TaskRemoveLightingParams delight;
    EXPECT_EQ(import.name(), "ImportModel");
    EXPECT_EQ(import.displayName(), "Import Model");
    EXPECT_EQ(import.scope(), TaskScope::Chunk);
    EXPECT_EQ(exportParams.name(), "ExportModel");
    EXPECT_EQ(exportParams.scope(), TaskScope::Frame);
    EXPECT_EQ(delight.name(), "RemoveLighting");
    EXPECT_EQ(delight.displayName(), "Remove Lighting");
    EXPECT_EQ(delight.scope(), TaskScope::Frame);

    EXPECT_EQ(codingOrder(import), (std::vector<std::string>{"path", "format", "crs", "shift", "decode_udim",
                                                             "replace_asset", "frame_paths"}));
    EXPECT_EQ(codingOrder(delight),
              (std::vector<std::string>{"color_mode", "internal_blur", "mesh_noise_suppression",
                                        "ambient_occlusion_path", "ambient_occlusion_multiplier",
                                        "cotangent_weghts"}));
    const std::vector<std::string> exportOrder = codingOrder(exportParams);
    ASSERT_EQ(exportOrder.size(), 31u);
    EXPECT_EQ(exportOrder.front(), "path");
    EXPECT_EQ(exportOrder[3], "texture_format");
    EXPECT_EQ(exportOrder[20], "format");
    EXPECT_EQ(exportOrder[28], "model");
    EXPECT_EQ(exportOrder.back(), "save_world");
}

TEST(TaskModelParams, DefaultsEncodeToNothingAndDescribe)
{
    TaskImportModelParams import;
    TaskExportModelParams exportParams;
    TaskRemoveLightingParams delight;
    for (AbstractTaskParams* p : std::vector<AbstractTaskParams*>{&import, &exportParams, &delight}) {
        TaskParamMap map;
        p->encode(map, false, false);
        EXPECT_TRUE(map.empty()) << p->name();
    }
    TaskParamMap described;
    delight.describe(described);
    EXPECT_EQ(described.size(), 5u);
    EXPECT_EQ(described.count("cotangent_weghts"), 0u);
    EXPECT_EQ(described.value("internal_blur").toString(), "Internal blur. Should be in range [0, 4].");

    TaskParamMap exportHelp;
    exportParams.describe(exportHelp);
    EXPECT_EQ(exportHelp.size(), 30u); // save_world has no help text
    EXPECT_EQ(exportHelp.value("block_margin").toString(), "Block margin (m).");

    const TaskImportModelParams d;
    EXPECT_TRUE(d.decode_udim);
    EXPECT_TRUE(d.crs.isDefined());
    EXPECT_EQ(exportParams.model, 4294967295u);
    EXPECT_EQ(exportParams.texture_format, ImageFormatJPEG);
    EXPECT_EQ(exportParams.viewpoint, GLViewpoint());
}

TEST(TaskModelParams, ImportRoundTripAndAbsentKeys)
{
    TaskImportModelParams p;
    p.path = "/data/site.part1.obj";
    p.format = ModelFormat::ModelFormatPLY;
    p.shift = {100, 200, 0};
    p.decode_udim = false;
    p.replace_asset = true;
    p.frame_paths = {"/a.obj", "", "/c.obj"};
    TaskParamMap map;
    p.encode(map, false, false);
    EXPECT_EQ(map.size(), 6u); // all but crs

    TaskImportModelParams back;
    back.decode(map, false);
    EXPECT_EQ(back.path, p.path);
    EXPECT_EQ(back.format, p.format);
    EXPECT_EQ(back.shift, p.shift);
    EXPECT_FALSE(back.decode_udim);
    EXPECT_TRUE(back.replace_asset);
    EXPECT_EQ(back.frame_paths, p.frame_paths);

    // Absent keys keep the fields, except the path list, which empties.
    back.decode(TaskParamMap(), false);
    EXPECT_EQ(back.path, p.path);
    EXPECT_TRUE(back.replace_asset);
    EXPECT_TRUE(back.frame_paths.empty());

    const TaskImportModelParams forPath = importModelParamsForPath("/tmp/x.ply");
    EXPECT_EQ(forPath.path, "/tmp/x.ply");
    EXPECT_EQ(forPath.format, ModelFormat::ModelFormatNone);
    EXPECT_TRUE(forPath.frame_paths.empty());
}

TEST(TaskModelParams, ExportRoundTrip)
{
    TaskExportModelParams p;
    p.path = "/out/{asset}.obj";
    p.texture_format = ImageFormatPNG;
    p.save_texture = false;
    p.comment = "scan/2024";
    p.model = 3;
    p.block_margin = 1.25;
    p.save_world = true;
    TaskParamMap map;
    p.encode(map, false, false);
    EXPECT_EQ(map.size(), 7u);
    TaskExportModelParams back;
    back.decode(map, false);
    EXPECT_EQ(back.path, p.path);
    EXPECT_EQ(back.texture_format, ImageFormatPNG);
    EXPECT_FALSE(back.save_texture);
    EXPECT_EQ(back.comment, "scan/2024");
    EXPECT_EQ(back.model, 3u);
    EXPECT_EQ(back.block_margin, 1.25);
    EXPECT_TRUE(back.save_world);
    EXPECT_NE(p.text().find("texture_format = "), std::string::npos);
}

TEST(TaskModelParams, RemoveLightingCodingAndSummary)
{
    TaskRemoveLightingParams p;
    p.decode(TaskParamMap(), false);
    EXPECT_EQ(p.ambient_occlusion_multiplier, 1.5);
    EXPECT_FALSE(p.cotangent_weghts);
    EXPECT_TRUE(p.ambient_occlusion_path.empty());
    EXPECT_EQ(p.internal_blur, 1.5);
    EXPECT_FALSE(p.color_mode);
    EXPECT_EQ(p.mesh_noise_suppression, 1.0);

    TaskParamMap summary;
    p.encodeSummary(summary);
    ASSERT_EQ(summary.size(), 1u);
    EXPECT_EQ(summary.value("color_mode").toString(), "Single color");

    p.internal_blur = std::nextafter(1.5, 2.0);
    p.color_mode = true;
    p.cotangent_weghts = true;
    p.ambient_occlusion_path = "/maps/ao.png";
    TaskParamMap coded;
    p.encode(coded, false, false);
    EXPECT_EQ(coded.size(), 4u);
    EXPECT_EQ(coded.value("color_mode").typeCode(), Variant::Bool);
    TaskParamMap shown;
    p.encodeSummary(shown);
    EXPECT_EQ(shown.value("color_mode").toString(), "Multi color");
    EXPECT_EQ(colorModeText(false), "Single color");

    // Out-of-range values are stored as given.
    TaskParamMap odd;
    odd.set("internal_blur", Variant(9.0));
    odd.set("cotangent_weghts", Variant(true));
    TaskRemoveLightingParams q;
    q.decode(odd, false);
    EXPECT_EQ(q.internal_blur, 9.0);
    EXPECT_TRUE(q.cotangent_weghts);
}

} // namespace
} // namespace omb
