#include "formats/model/model_format.h"

#include <gtest/gtest.h>

#include "formats/model/model_reader.h"
#include "formats/model/model_writer.h"

namespace omb {
namespace {

TEST(ModelFormats, CodesExtensionsAndFactories)
{
    EXPECT_EQ(modelFormatFromPath("a/b.OBJ"), ModelFormat::ModelFormatOBJ);
    EXPECT_EQ(modelFormatFromPath("a.tar.obj"), ModelFormat::ModelFormatOBJ);
    EXPECT_EQ(modelFormatFromPath("x.dxf"), ModelFormat::ModelFormatDXF);
    EXPECT_EQ(modelFormatFromPath("x.b3dm"), ModelFormat::ModelFormatB3DM);
    EXPECT_EQ(modelFormatFromPath("x.osgt"), ModelFormat::ModelFormatOSGT);
    EXPECT_EQ(modelFormatFromPath("x.xml"), ModelFormat::ModelFormatLandXML);
    EXPECT_EQ(modelFormatFromPath("x.gltf"), ModelFormat::ModelFormatNone);
    EXPECT_EQ(modelFormatFromPath("x"), ModelFormat::ModelFormatNone);
    EXPECT_EQ(modelFormatExtension(14), ".dxf");
    EXPECT_EQ(modelFormatName(14), "DXF 3DFace");
    EXPECT_EQ(modelFormatName(8), "DXF Polyline");
    EXPECT_EQ(modelFormatName(24), "");
    for (int code : {3, 7, 9, 11, 14, 21, 23, 0, 24}) EXPECT_EQ(createModelReader(code), nullptr) << code;
    for (int code : {1, 4, 16}) EXPECT_NE(createModelReader(code), nullptr) << code;
    EXPECT_EQ(createModelWriter(0), nullptr);
    EXPECT_EQ(createModelWriter(24), nullptr);
    EXPECT_EQ(createModelWriter(int(ModelFormat::ModelFormatOBJ))->supportedFeatures(), 7013);
    EXPECT_EQ(createModelWriter(int(ModelFormat::ModelFormatPLY))->supportedFeatures(), 1767);
    EXPECT_EQ(createModelWriter(int(ModelFormat::ModelFormatGLTF))->supportedFeatures(), 102);
}

} // namespace
} // namespace omb
