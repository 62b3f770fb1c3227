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

TEST(SensorsElement, RigsOfMasterAndSlavesRoundTrip)
{
    auto chunk = makeChunk();
    auto master = chunk->addSensor(0, nullptr);
    master->setLabel("Rig");
    auto slave = chunk->addSensor(1, nullptr);
    slave->setLabel("nir");
    slave->setMaster(master);
    slave->setLayerIndex(1);
    slave->setLocation(vector3<double>{0.1, -0.02, 0});
    slave->setLocationFixed(false);
    slave->setLocationCovariance({{1e-4, 0, 0, 0, 1e-4, 0, 0, 0, 2e-4}});
    slave->setRotation(matrix3x3<double>{{0, -1, 0, 1, 0, 0, 0, 0, 1}});
    slave->setRotationFixed(false);
    auto bare = chunk->addSensor(2, nullptr); // a slave without any offset
    bare->setMaster(master);
    bare->setLayerIndex(2);
    bare->setLocation(std::nullopt);
    bare->setLocationFixed(false);
    bare->setRotation(std::nullopt); // as a slave is read without a rotation
    bare->setRotationFixed(false);
    AntennaOffset antenna;
    antenna.location.estimate = {0.5, 0, 1.25};
    antenna.location.hasEstimate = true;
    antenna.location.fixed = false;
    antenna.location.covariance = {{1, 0, 0, 0, 2, 0, 0, 0, 3}};
    antenna.rotation.reference = {90, 0, 0};
    antenna.rotation.hasReference = true;
    antenna.rotation.referenceAccuracy = {1, 0.5, 0.5};
    antenna.bias.reference = {1, 2, 3};
    antenna.bias.hasReference = true;
    slave->setAntenna(antenna); // held by the master
    EXPECT_EQ(master->antenna(), antenna);

    const auto doc = writtenSensors(chunk);
    const XmlElement* slaveElement = doc->findChildren("sensor")[1];
    EXPECT_EQ(slaveElement->attribute("master_id", std::string()), "0");
    EXPECT_FALSE(doc->findChildren("sensor")[0]->findChild("rotation")); // a master at the defaults
    EXPECT_EQ(doc->findChildren("sensor")[2]->findChild("location")->text(), "");
    ASSERT_TRUE(doc->findChildren("sensor")[0]->findChild("antenna"));
    EXPECT_FALSE(slaveElement->findChild("antenna"));

    auto other = readInto(writeXml(*doc));
    const auto m = other->sensor(0), s = other->sensor(1), b = other->sensor(2);
    ASSERT_TRUE(m && s && b);
    EXPECT_TRUE(m->isMaster());
    EXPECT_EQ(s->master(), m);
    EXPECT_EQ(m->planes(), (std::vector<std::shared_ptr<Sensor>>{m, s, b}));
    EXPECT_EQ(s->location(), slave->location());
    EXPECT_FALSE(s->locationFixed());
    EXPECT_EQ(s->locationCovariance(), slave->locationCovariance());
    EXPECT_EQ(s->rotation(), slave->rotation());
    EXPECT_FALSE(b->location());
    EXPECT_FALSE(b->rotation());
    EXPECT_EQ(m->location(), (vector3<double>{0, 0, 0}));
    EXPECT_EQ(m->rotation(), matrix3x3<double>::identity());
    EXPECT_EQ(s->antenna(), antenna);
    EXPECT_EQ(writeXml(*writtenSensors(other)), writeXml(*doc));

    // The older form: one "sensor" with a "plane" per rig member, master first.
    DocumentWriteContext older;
    older.documentVersion = {1, 3, 0};
    auto root = XmlElement::create("chunk");
    const XmlElement* planesForm = writeSensors(older, *root, chunk);
    ASSERT_EQ(planesForm->findChildren("sensor").size(), 1u);
    const auto planes = planesForm->findChildren("sensor")[0]->findChildren("plane");
    ASSERT_EQ(planes.size(), 3u);
    EXPECT_EQ(planes[1]->attribute("id", std::string()), "1");
    older.documentVersion = {1, 3, 0};
    auto again = makeChunk();
    readSensors(older, planesForm, again);
    ASSERT_TRUE(again->sensor(1) && again->sensor(2));
    EXPECT_EQ(again->sensor(1)->masterKey(), 0);
    EXPECT_EQ(again->sensor(2)->layerIndex(), 2);
    EXPECT_EQ(again->sensor(1)->location(), slave->location());
}

TEST(SensorsElement, RigFailures)
{
    struct Case {
        const char* xml;
        const char* error;
    };
    for (const Case& c : {Case{"<sensors><sensor id='0' master_id='7'/></sensors>", "Invalid sensor.master_id: 7"},
                          Case{"<sensors><sensor id='0'/><sensor id='1' master_id='0'/><sensor id='2' master_id='1'/>"
                               "</sensors>",
                               "Can't set slave sensor as master"},
                          Case{"<sensors><sensor id='0' master_id='1'/><sensor id='1' master_id='2'/><sensor id='2'/>"
                               "</sensors>",
                               "Can't set master sensor as slave"}}) {
        try {
            readInto(c.xml);
            ADD_FAILURE() << c.xml;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.error) << c.xml;
        }
    }
    // A master named later in the document is linked.
    EXPECT_EQ(readInto("<sensors><sensor id='3' master_id='5'/><sensor id='5'/></sensors>")->sensor(3)->masterKey(), 5);

    // Read into a chunk whose rig had the roles the other way round, the
    // document's links replace the chunk's.
    auto chunk = makeChunk();
    chunk->addSensor(0, nullptr);
    chunk->addSensor(1, nullptr)->setMaster(chunk->sensor(0));
    chunk->addSensor(2, nullptr)->setMaster(chunk->sensor(0));
    readInto("<sensors><sensor id='0' master_id='1'/><sensor id='1'/><sensor id='2'><rotation/></sensor></sensors>",
             chunk);
    EXPECT_EQ(chunk->sensor(0)->masterKey(), 1);
    EXPECT_TRUE(chunk->sensor(1)->isMaster());
    EXPECT_TRUE(chunk->sensor(2)->isMaster());
    EXPECT_TRUE(chunk->sensor(2)->rotationFixed()); // read as the master it now is
}

TEST(SensorsElement, AntennaOffsets)
{
    auto parent = XmlElement::create("sensor");
    EXPECT_FALSE(writeAntenna(parent.get(), AntennaOffset()));
    AntennaOffset biasOnly;
    biasOnly.bias.reference = {1, 2, 3};
    biasOnly.bias.hasReference = true;
    const XmlElement* e = writeAntenna(parent.get(), biasOnly);
    ASSERT_TRUE(e);
    ASSERT_EQ(e->children().size(), 1u);
    EXPECT_EQ(e->child(0)->name(), "bias");
    EXPECT_EQ(readAntenna(e), biasOnly);

    AntennaOffset loose;
    loose.location.fixed = loose.rotation.fixed = false;
    const XmlElement* f = writeAntenna(parent.get(), loose);
    ASSERT_EQ(f->children().size(), 1u);
    EXPECT_EQ(f->child(0)->attribute("name", std::string()), "fixed");
    EXPECT_EQ(readAntenna(f), loose);

    const AntennaOffset read = readAntenna(parseXml("<antenna><rotation_covariance>1 0 0 0 1 0 0 0 1"
                                                    "</rotation_covariance><rotation yaw='5'/></antenna>")
                                               .get());
    EXPECT_EQ(read.rotation.estimate, (vector3<double>{5, 0, 0}));
    EXPECT_EQ(read.rotation.covariance, matrix3x3<double>()); // before its rotation: passed over
    EXPECT_TRUE(read.location.fixed && read.rotation.fixed && read.bias.fixed);
    EXPECT_EQ(readAntenna(nullptr), AntennaOffset());

    // A fixed location with an estimate writes its reference value.
    AntennaOffset fixedWithEstimate;
    fixedWithEstimate.location.reference = {1, 1, 1};
    fixedWithEstimate.location.hasReference = true;
    fixedWithEstimate.location.estimate = {9, 9, 9};
    fixedWithEstimate.location.hasEstimate = true;
    const XmlElement* g = writeAntenna(parent.get(), fixedWithEstimate);
    EXPECT_EQ(g->findChild("location")->attribute("x", std::string()), "1");
}

} // namespace
} // namespace omb

namespace omb {
namespace {

TEST(SensorsElement, FisheyeModelsOfLaterVersionsRaiseTheRequiredVersion)
{
    for (const int32_t type : {SensorTypeFrame, SensorTypeFisheye, SensorTypeEquidistantFisheye, SensorTypeEquisolidFisheye}) {
        auto chunk = makeChunk();
        chunk->addSensor(0, nullptr)->setType(type);
        DocumentWriteContext context;
        auto root = XmlElement::create("chunk");
        writeChunk(context, root.get(), chunk, "");
        const bool later = type == SensorTypeEquidistantFisheye || type == SensorTypeEquisolidFisheye;
        EXPECT_EQ(context.requiredVersion, later ? DocumentVersion(2, 3, 0) : DocumentVersion(1, 2, 0)) << type;
    }
}

} // namespace
} // namespace omb

namespace omb {
namespace {

TEST(SensorsElement, AxesConventions)
{
    EXPECT_EQ(axesToString(11), "ZbackwardYup");
    struct Case {
        const char* text;
        int32_t code; // -1: refused
    };
    for (const Case c : {Case{"ZbackwardYup", 11}, Case{"XrightYup", 11}, Case{"YupXright", 11},
                         Case{"XrightZbackwardYup", 11}, Case{"ZbackwardYupXsideways", 11}, Case{"Zforward", -1},
                         Case{"zbackwardYup", -1}, Case{"Zbackward Yup", -1}, Case{"", -1}}) {
        int32_t code = 99;
        EXPECT_EQ(axesFromString(c.text, code), c.code >= 0) << c.text;
        EXPECT_EQ(code, c.code >= 0 ? c.code : 99) << c.text;
    }
    // Every proper convention reads back from its text.
    int proper = 0;
    for (int32_t n = 0; n < 48; ++n) {
        int32_t code = -1;
        if (!axesFromString(axesToString(n), code)) continue;
        if (code == n) ++proper;
    }
    EXPECT_EQ(proper, 24);

    auto chunk = makeChunk();
    chunk->addSensor(0, nullptr)->setAxes(2);
    const auto doc = writtenSensors(chunk);
    EXPECT_EQ(doc->findChild("sensor")->findChild("axes")->text(), axesToString(2));
    EXPECT_EQ(readInto(writeXml(*doc))->sensor(0)->axes(), 2);
}

} // namespace
} // namespace omb

namespace omb {
namespace {

TEST(SensorsElement, ReferencesAndTheOlderSignOfTheirYAndZ)
{
    Sensor::Reference r;
    r.location = {1, 2, 3};
    r.locationSet = true;
    r.rotation = {0, 0, 0};
    r.rotationSet = true;
    r.locationAccuracy = {0.5, 0.5, 0.5};
    r.locationAccuracySet = true;
    for (const DocumentVersion version : {DocumentVersion(2, 3, 0), DocumentVersion(2, 2, 0)}) {
        auto chunk = makeChunk();
        chunk->addSensor(0, nullptr)->setReference(r);
        DocumentWriteContext context;
        context.setDocumentVersion(version);
        auto root = XmlElement::create("chunk");
        writeSensors(context, *root, chunk);
        const auto doc = parseXml(writeXml(*root->findChild("sensors")));
        const XmlElement* e = doc->findChild("sensor")->findChild("reference");
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->attribute("y", std::string()), version.minor == 3 ? "2" : "-2");
        EXPECT_EQ(e->attribute("rotation", std::string()), "0 0 0"); // zero is not negated
        auto other = makeChunk();
        readSensors(context, doc.get(), other);
        EXPECT_EQ(other->sensor(0)->reference(), r);
        // Chunks whose sensors have an offset are stamped 2.3.0.
        DocumentWriteContext stamp;
        auto chunkElement = XmlElement::create("chunk");
        writeChunk(stamp, chunkElement.get(), chunk, "");
        EXPECT_EQ(stamp.requiredVersion, DocumentVersion(2, 3, 0));
    }
    const Sensor::Reference defaults = readSensorReference(*parseXml("<reference x='1' y='2' z='3' sz='5'/>"));
    EXPECT_TRUE(defaults.locationAccuracySet);
    EXPECT_EQ(defaults.locationAccuracy, (vector3<double>{0.1, 0.1, 5}));
    EXPECT_FALSE(defaults.rotationAccuracySet);
}

} // namespace
} // namespace omb
