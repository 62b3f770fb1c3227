#include <gtest/gtest.h>

#include "base/xml/xml_io.h"
#include "document/chunk.h"
#include "document/sensor.h"
#include "document/xml/chunk_element.h"

namespace omb {
namespace {

XmlElementPtr writtenSensors(const std::shared_ptr<Chunk>& chunk)
{
    DocumentWriteContext context;
    auto root = XmlElement::create("chunk");
    writeSensors(context, *root, chunk);
    return parseXml(writeXml(*root->findChild("sensors")));
}

std::shared_ptr<Chunk> readInto(const std::string& xml, std::shared_ptr<Chunk> chunk = nullptr)
{
    if (!chunk) chunk = makeChunk();
    DocumentWriteContext context;
    const auto e = parseXml(xml);
    readSensors(context, e.get(), chunk);
    return chunk;
}

TEST(SensorsElement, EverySensorFieldRoundTrips)
{
    auto chunk = makeChunk();
    auto s = chunk->addSensor(4, nullptr);
    s->setLabel("Camera A");
    s->setType(SensorTypeFisheye);
    s->setResolution(6000, 4000);
    s->setPixelSize(0.004, 0.0041);
    s->setFocalLength(16);
    s->setFilm(true);
    s->setFilmTransform(Sensor::Projective);
    s->setRollingShutterEnabled(true);
    s->setRollingShutterFlags(7);
    s->setLayerIndex(2);
    s->setDataType(DataType16u);
    s->setBands({"red", "green", "blue"});
    Calibration initial(SensorTypeFisheye, 6000, 4000);
    initial.k1 = 0.01;
    s->setInitialCalibration(initial);
    Calibration adjusted = initial;
    adjusted.f = 3900;
    adjusted.cx = 1.5;
    adjusted.p2 = -0.0001;
    s->setAdjustedCalibration(adjusted);
    s->setFixedParams((1 << 6) | (1 << 7));
    s->setPhotoParams(1 << 1);
    s->setCovariance(CalibrationCovariance{{0, 1}, {1, 0, 0, 1}});
    Vignetting v;
    v.bands = {{1, 0, 0, 0, 0, 0.5}, {2}, {3}};
    s->setVignetting(v);
    s->setBlackLevel({64, 64.5});
    s->setSensitivity({1, 1.25});
    s->setNormalizeSensitivity(true);
    s->setNormalizeToFloat(true);
    MetaData meta;
    meta.set("Exif/Make", "Maker");
    s->assignMeta(meta);
    auto plain = chunk->addSensor(9, nullptr);

    const auto doc = writtenSensors(chunk);
    auto other = readInto(writeXml(*doc));
    auto b = other->sensor(4);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->label(), "Camera A");
    EXPECT_EQ(b->type(), SensorTypeFisheye);
    EXPECT_EQ(b->width(), 6000u);
    EXPECT_EQ(b->pixelHeight(), 0.0041);
    EXPECT_EQ(b->focalLength(), 16);
    EXPECT_TRUE(b->isFilm());
    EXPECT_EQ(b->filmTransform(), Sensor::Projective);
    EXPECT_TRUE(b->rollingShutter());
    EXPECT_EQ(b->rollingShutterFlags(), 7);
    EXPECT_EQ(b->layerIndex(), 2);
    EXPECT_EQ(b->dataType(), DataType16u);
    EXPECT_EQ(b->bands(), s->bands());
    EXPECT_EQ(b->initialCalibration(), initial);
    EXPECT_EQ(b->fixedParams(), s->fixedParams());
    EXPECT_EQ(b->photoParams(), s->photoParams());
    EXPECT_EQ(b->calibration(), s->calibration());
    EXPECT_EQ(b->covariance(), s->covariance());
    EXPECT_EQ(b->vignetting(), v);
    EXPECT_EQ(b->blackLevel(), s->blackLevel());
    EXPECT_EQ(b->sensitivity(), s->sensitivity());
    EXPECT_TRUE(b->normalizeSensitivity());
    EXPECT_TRUE(b->normalizeToFloat());
    EXPECT_EQ(b->meta().get("Exif/Make"), "Maker");
    ASSERT_TRUE(other->sensor(9));
    EXPECT_FALSE(other->sensor(9)->initialCalibration());
    EXPECT_EQ(other->nextSensorKey(), chunk->nextSensorKey());
    // Written again, the same document.
    EXPECT_EQ(writeXml(*writtenSensors(other)), writeXml(*doc));
}

TEST(SensorsElement, ReadingRules)
{
    EXPECT_EQ(readInto("<sensors><sensor id='0'/><sensor id='4'/><sensor id='2'/></sensors>")->nextSensorKey(), 5);
    EXPECT_EQ(readInto("<sensors/>")->nextSensorKey(), 0);

    auto chunk = readInto("<sensors next_id='3'><sensor id='1'><property name='film' value='true'/>"
                          "<property name='fixed' value='true'/><fixed_calibration_params>f cx</fixed_calibration_params>"
                          "<bands><band label='red'/><band label='Alpha'/><band label='nir'/></bands></sensor>"
                          "<sensor id='2' type='rpc'><fixed_calibration_params>f cx</fixed_calibration_params>"
                          "<property name='fixed' value='true'/></sensor></sensors>");
    auto one = chunk->sensor(1);
    EXPECT_EQ(one->filmTransform(), Sensor::Conformal);
    EXPECT_EQ(one->fixedParams(), 3);
    EXPECT_EQ(one->photoParams(), 0);
    EXPECT_EQ(one->bands(), (std::vector<std::string>{"red", "nir"}));
    EXPECT_EQ(chunk->sensor(2)->fixedParams(), kFullParamMask);
    EXPECT_EQ(chunk->sensor(2)->photoParams(), kRpcPhotoParamMask);

    // Pixel size absent: 0, whatever the sensor held; unlisted sensors go.
    one->setPixelSize(1, 1);
    readInto("<sensors><sensor id='1' type='frame'><calibration type='spherical'/></sensor></sensors>", chunk);
    EXPECT_EQ(chunk->sensor(1)->pixelWidth(), 0);
    EXPECT_EQ(chunk->sensor(1)->type(), SensorTypeFrame);
    EXPECT_EQ(chunk->sensor(1)->initialCalibration()->type, SensorTypeSpherical);
    EXPECT_FALSE(chunk->sensor(2));

    try {
        readInto("<sensors><sensor label='x'/></sensors>");
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Missing sensor id");
    }
}

} // namespace
} // namespace omb
