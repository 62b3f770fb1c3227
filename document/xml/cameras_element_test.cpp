#include <gtest/gtest.h>

#include <cmath>

#include "base/xml/xml_io.h"
#include "document/camera_base.h"
#include "document/chunk.h"
#include "document/sensor.h"
#include "document/xml/chunk_element.h"

namespace omb {
namespace {

XmlElementPtr writtenCameras(const std::shared_ptr<Chunk>& chunk)
{
    DocumentWriteContext context;
    auto root = XmlElement::create("chunk");
    writeSensors(context, *root, chunk);
    writeCameras(context, *root, chunk);
    return parseXml(writeXml(*root));
}

std::shared_ptr<Chunk> readBack(const XmlElement& root, std::shared_ptr<Chunk> chunk = nullptr)
{
    if (!chunk) chunk = makeChunk();
    DocumentWriteContext context;
    readSensors(context, root.findChild("sensors"), chunk);
    readCameras(context, root.findChild("cameras"), chunk);
    return chunk;
}

TEST(CamerasElement, PoseCalibrationRollingShutterAndOrientationRoundTrip)
{
    auto chunk = makeChunk();
    auto sensor = chunk->addSensor(0, nullptr);
    sensor->setResolution(4000, 3000);
    sensor->setPhotoParams(1 << 0 | 1 << 6); // f and k1 per photo
    sensor->setFixedParams(1 << 6);          // k1 held
    sensor->setRollingShutterEnabled(true);
    auto camera = chunk->addCamera(2, nullptr);
    camera->setSensor(sensor);
    matrix4x4<double> pose = matrix4x4<double>::identity();
    pose.m[3] = 10.5;
    pose.m[7] = -3;
    camera->setTransform(pose);
    matrix3x3<double> cov;
    cov.m[4] = NAN;
    camera->setRotationCovariance(cov);
    Calibration own(SensorTypeFrame, 4000, 3000);
    own.f = 3333.25;
    own.k1 = 0.5; // fixed: not written
    own.cx = 7;   // not per photo: not written
    camera->setCalibration(own);
    RollingShutter rs;
    rs.translation = {0.1, 0, -0.2};
    camera->setRollingShutter(rs);
    camera->setOrientation(6);
    chunk->addCamera(4, nullptr); // nothing set

    const auto doc = writtenCameras(chunk);
    const auto cameras = doc->findChild("cameras")->findChildren("camera");
    ASSERT_EQ(cameras.size(), 2u);
    EXPECT_NE(cameras[0]->findChild("rotation_covariance"), nullptr); // a NaN is not zero
    EXPECT_EQ(cameras[0]->findChild("location_covariance"), nullptr);
    EXPECT_EQ(cameras[1]->childCount(), 0u);
    const XmlElement* calibration = cameras[0]->findChild("calibration");
    ASSERT_NE(calibration, nullptr);
    EXPECT_EQ(calibration->findChild("k1"), nullptr);
    EXPECT_EQ(calibration->findChild("cx"), nullptr);

    const auto back = readBack(*doc);
    const auto b = back->camera(2);
    EXPECT_TRUE(b->isTransformSet());
    EXPECT_TRUE(b->isAligned());
    EXPECT_EQ(b->storedTransform(), pose);
    EXPECT_TRUE(std::isnan(b->rotationCovariance().m[4]));
    EXPECT_EQ(b->calibration().f, 3333.25);
    EXPECT_EQ(b->calibration().k1, 0);
    EXPECT_EQ(b->rollingShutter(), rs);
    EXPECT_EQ(b->orientation(), 6);
    EXPECT_FALSE(back->camera(4)->isTransformSet());
    EXPECT_FALSE(back->camera(4)->hasOwnCalibration());
    EXPECT_EQ(writeXml(*writtenCameras(back)), writeXml(*doc));
}

TEST(CamerasElement, ChildrenAbsentOrUnreadableKeepOrSetAsTheyShould)
{
    auto chunk = makeChunk();
    auto camera = chunk->addCamera(5, nullptr);
    matrix4x4<double> pose = matrix4x4<double>::identity();
    pose.m[3] = 1;
    camera->setTransform(pose);
    matrix3x3<double> cov = matrix3x3<double>::identity();
    camera->setLocationCovariance(cov);
    readBack(*parseXml("<chunk><cameras><camera id='5'><location_covariance>1 2 3 4 5 6 7 8</location_covariance>"
                       "</camera></cameras></chunk>"),
             chunk);
    EXPECT_EQ(camera->storedTransform(), pose);
    EXPECT_EQ(camera->locationCovariance(), cov);
    readBack(*parseXml("<chunk><cameras><camera id='5'><transform>x</transform></camera></cameras></chunk>"), chunk);
    EXPECT_TRUE(camera->isTransformSet());
    EXPECT_EQ(camera->storedTransform(), matrix4x4<double>());
}

} // namespace
} // namespace omb
