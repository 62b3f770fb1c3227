#include "document/sensor_signature.h"

#include <gtest/gtest.h>

#include <map>

#include "document/camera_base.h"
#include "document/chunk.h"
#include "document/frame.h"
#include "document/frame_objects.h"
#include "document/sensor.h"

namespace omb {
namespace {

std::shared_ptr<Photo> photoWith(const std::map<std::string, std::string>& keys)
{
    auto photo = std::make_shared<Photo>();
    MetaData meta;
    for (const auto& [k, v] : keys) meta.set(k, v);
    photo->setMeta(meta);
    return photo;
}

TEST(SensorSignature, FromMetadata)
{
    const SensorSignature s = SensorSignature::fromMetaData([] {
        MetaData m;
        m.set("File/ImageWidth", "6000");
        m.set("File/ImageHeight", "4000");
        m.set("Exif/Make", "Maker");
        m.set("Exif/Model", "FinePix REAL 3D W3");
        m.set("MPF/IndividualNum", "2");
        m.set("Sony/InternalSerialNumber", "S1");
        m.set("Exif/FocalLength", "35/2");
        m.set("Camera/CameraType", "depth_sensor");
        return m;
    }());
    EXPECT_EQ(s.width, 6000u);
    EXPECT_EQ(s.height, 4000u);
    EXPECT_EQ(s.model, "FinePix REAL 3D W3 R");
    EXPECT_EQ(s.serialNumber, "S1"); // no body serial number
    EXPECT_EQ(s.focalLength, 17.5);
    EXPECT_TRUE(s.hasDepth);
    EXPECT_TRUE(s.hasIntensity);
    EXPECT_TRUE(s.label.empty());
}

TEST(SensorSignature, OrderLeavesOutTheLensModelAndListsOrderByLengthFirst)
{
    SensorSignature a, b;
    a.lensModel = "x";
    b.lensModel = "y";
    EXPECT_FALSE(a < b);
    EXPECT_FALSE(b < a);
    b.label = "b";
    EXPECT_TRUE(a < b);
    SensorSignature big;
    big.width = 100;
    EXPECT_TRUE((std::vector<SensorSignature>{big} < std::vector<SensorSignature>{a, a}));
    EXPECT_FALSE((std::vector<SensorSignature>{a, a} < std::vector<SensorSignature>{big}));
    EXPECT_TRUE((std::vector<SensorSignature>{a} < std::vector<SensorSignature>{big}));
}

TEST(SensorSignature, OfCamerasAndSensorsFollowTheRig)
{
    auto chunk = makeChunk();
    auto frame = chunk->addFrame();
    auto master = chunk->addSensor(0, nullptr);
    master->setResolution(10, 20);
    master->setHasDepth(true);
    master->setBands({"red", "nir"});
    auto single = chunk->addCamera(0, nullptr);
    single->setSensor(master);
    std::vector<std::shared_ptr<CameraBase>> rig;
    for (int i = 0; i < 3; ++i) {
        const auto sensor = i == 0 ? master : chunk->addSensor(i, nullptr);
        if (i > 0) sensor->setMaster(master);
        sensor->setLabel("plane " + std::to_string(i));
        rig.push_back(chunk->addCamera(10 + i, nullptr));
        rig.back()->setSensor(sensor);
        if (i > 0) rig.back()->setMaster(rig.front());
    }
    const auto ofSensor = sensorSignaturesOfSensor(*chunk->sensor(2));
    ASSERT_EQ(ofSensor.size(), 3u);
    EXPECT_EQ(ofSensor[0].width, 10u);
    EXPECT_TRUE(ofSensor[0].hasDepth);
    EXPECT_EQ(ofSensor[2].label, "plane 2");

    // A camera of no rig gives one signature; its sensor's depth flag wins over the photo's.
    frame->camera(0)->setPhoto(photoWith({{"Exif/Make", "M"}}));
    const auto ofSingle = sensorSignaturesOfCamera(*frame->camera(0));
    ASSERT_EQ(ofSingle.size(), 1u);
    EXPECT_EQ(ofSingle[0].make, "M");
    EXPECT_TRUE(ofSingle[0].hasDepth);
    EXPECT_EQ(ofSingle[0].bands, (std::vector<std::string>{"red", "nir"}));

    // A rig camera without a photo empties the whole list.
    frame->camera(10)->setPhoto(photoWith({{"Exif/Model", "A"}}));
    frame->camera(12)->setPhoto(photoWith({{"Exif/Model", "C"}}));
    EXPECT_TRUE(sensorSignaturesOfCamera(*frame->camera(12)).empty());
    frame->camera(11)->setPhoto(photoWith({{"Exif/Model", "B"}}));
    const auto ofRig = sensorSignaturesOfCamera(*frame->camera(11));
    ASSERT_EQ(ofRig.size(), 3u);
    EXPECT_EQ(ofRig[1].model, "B");
    EXPECT_EQ(ofRig[2].model, "C");
    EXPECT_FALSE(ofRig[2].hasDepth); // only the master sensor says so
}

} // namespace
} // namespace omb
