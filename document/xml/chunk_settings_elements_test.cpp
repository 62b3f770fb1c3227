#include "document/xml/chunk_settings_elements.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/xml/xml_io.h"
#include "document/chunk.h"
#include "document/image_settings.h"

namespace omb {
namespace {

// The chunk's CIR calibration travels in its "settings" element.
TEST(ChunkSettingsElements, CirCalibrationRoundTrips)
{
    auto chunk = makeChunk();
    CirCalibration cir;
    cir.coefficients = {0.5, 0.25, 0, 0, 1, 0, 0.125, 0, 2};
    cir.enabled = false;
    chunk->setCirCalibration(std::make_shared<CirCalibration>(cir));
    auto parent = XmlElement::create("chunk");
    XmlElement* settings = writeChunkSettingsElement(*parent, *chunk, {2, 3, 0});
    const XmlElement* element = settings->findChild("cir_calibration");
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->attribute("enabled", std::string()), "false");
    EXPECT_EQ(element->findChild("coeffs")->text(), "0.5 0.25 0 0 1 0 0.125 0 2");

    auto other = makeChunk();
    readChunkSettingsElement(*parseXml(writeXml(*settings)), *other);
    ASSERT_NE(other->cirCalibration(), nullptr);
    EXPECT_EQ(other->cirCalibration()->coefficients, cir.coefficients);
    EXPECT_FALSE(other->cirCalibration()->enabled);

    // Without a calibration the element is left out.
    auto plain = XmlElement::create("chunk");
    EXPECT_EQ(writeChunkSettingsElement(*plain, *makeChunk(), {2, 3, 0})->findChild("cir_calibration"), nullptr);
}

TEST(ChunkSettingsElements, CirCalibrationDefaults)
{
    const CirCalibration identity;
    struct Case {
        const char* xml;
        bool enabled;
    };
    for (const Case c : {Case{"<cir_calibration/>", true}, Case{"<cir_calibration enabled=\"yes\"/>", true},
                         Case{"<cir_calibration enabled=\"True\"/>", false},
                         Case{"<cir_calibration><coeffs>1 2 3</coeffs></cir_calibration>", true}}) {
        SCOPED_TRACE(c.xml);
        const auto read = readCirCalibration(*parseXml(c.xml));
        EXPECT_EQ(read->enabled, c.enabled);
        EXPECT_EQ(read->coefficients, identity.coefficients);
    }
}

// The property names of the accuracies as the writer chooses them.
std::vector<std::string> propertyNames(const XmlElement& settings)
{
    std::vector<std::string> names;
    for (const XmlElement* child : settings.children())
        if (child->name() == "property") names.push_back(child->attribute("name", std::string()));
    return names;
}

TEST(ChunkSettingsElements, AccuracyKeysAsWritten)
{
    struct Case {
        vector3<double> cameraLocation;
        vector3<double> cameraRotation;
        int angles;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {{2, 2, 2}, {10, 10, 10}, 1, {"accuracy_cameras", "accuracy_cameras_ypr"}},
        {{3, 3, 5}, {1, 2, 2}, 1, {"accuracy_cameras_xy", "accuracy_cameras_z", "accuracy_cameras_yaw", "accuracy_cameras_pr"}},
        {{1, 2, 2}, {1, 1, 2}, 1,
         {"accuracy_cameras_x", "accuracy_cameras_y", "accuracy_cameras_z", "accuracy_cameras_yaw",
          "accuracy_cameras_pitch", "accuracy_cameras_roll"}},
        {{2, 2, 2}, {1, 2, 2}, 2, {"accuracy_cameras", "accuracy_cameras_ypr"}},
    };
    for (const Case& c : cases) {
        auto chunk = makeChunk();
        chunk->setReferenceAngles(c.angles);
        ChunkAccuracy a;
        a.cameraLocation = c.cameraLocation;
        a.cameraRotation = c.cameraRotation;
        chunk->setAccuracy(a);
        auto parent = XmlElement::create("chunk");
        const XmlElement* settings = writeChunkSettingsElement(*parent, *chunk, {2, 3, 0});
        std::vector<std::string> expected = {"accuracy_tiepoints"};
        expected.insert(expected.end(), c.names.begin(), c.names.end());
        expected.insert(expected.end(), {"accuracy_markers", "accuracy_scalebars", "accuracy_projections"});
        EXPECT_EQ(propertyNames(*settings), expected);

        // Whatever form was chosen reads back as the same accuracies.
        auto other = makeChunk();
        other->setReferenceAngles(c.angles);
        readChunkSettingsElement(*settings, *other);
        EXPECT_EQ(other->accuracy(), chunk->accuracy());
    }
    // Other angle conventions keep the rotation accuracy as one compact text.
    auto chunk = makeChunk();
    chunk->setReferenceAngles(2);
    ChunkAccuracy a;
    a.cameraRotation = {1, 2, 2};
    chunk->setAccuracy(a);
    auto parent = XmlElement::create("chunk");
    const XmlElement* settings = writeChunkSettingsElement(*parent, *chunk, {2, 3, 0});
    std::string ypr;
    for (const XmlElement* child : settings->children())
        if (child->attribute("name", std::string()) == "accuracy_cameras_ypr") ypr = child->attribute("value", std::string());
    EXPECT_EQ(ypr, "1/2/");
}

TEST(ChunkSettingsElements, LaterAccuracyKeysWin)
{
    const auto settings = parseXml(
        "<settings>"
        "<property name=\"accuracy_cameras\" value=\"1\"/>"
        "<property name=\"camera_location_accuracy\" value=\"7\"/>"
        "<property name=\"accuracy_cameras_z\" value=\"3\"/>"
        "<property name=\"accuracy_tiepoints\" value=\"\"/>"
        "<param name=\"accuracy_scalebars\" value=\"0.5\"/>"
        "<meta name=\"accuracy_scalebars\" value=\"0.25\"/>"
        "<property name=\"accuracy_markers\" value=\"1/2\"/>"
        "</settings>");
    auto chunk = makeChunk();
    const ChunkAccuracy before = chunk->accuracy();
    readChunkSettingsElement(*settings, *chunk);
    const ChunkAccuracy a = chunk->accuracy();
    EXPECT_EQ(a.cameraLocation, (vector3<double>{1, 1, 3}));
    EXPECT_EQ(a.scalebar, 0.25);
    EXPECT_EQ(a.tiePoints, before.tiePoints);           // an empty value is no value
    EXPECT_EQ(a.markerLocation, before.markerLocation); // a broken triple changes nothing
}

} // namespace
} // namespace omb
