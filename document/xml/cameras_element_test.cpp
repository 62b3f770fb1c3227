#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "base/io/io_test_support.h"
#include "base/xml/xml_io.h"
#include "document/camera_base.h"
#include "document/group.h"
#include "document/chunk.h"
#include "document/marker_base.h"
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

TEST(CamerasElement, RigsOfMasterAndSlaveCamerasRoundTrip)
{
    auto chunk = makeChunk();
    auto rgb = chunk->addSensor(0, nullptr);
    auto nir = chunk->addSensor(1, nullptr);
    nir->setMaster(rgb);
    auto master = chunk->addCamera(0, nullptr);
    master->setSensor(rgb);
    master->setTransform(matrix4x4<double>::identity());
    auto slave = chunk->addCamera(1, nullptr);
    slave->setSensor(nir);
    slave->setTransform(matrix4x4<double>::identity()); // a slave's pose follows its master's: not written
    slave->setMaster(master);
    EXPECT_EQ(master->slaveKeys(), (std::set<int>{1}));
    EXPECT_TRUE(slave->matches(0x10));
    EXPECT_FALSE(master->matches(0x10));

    const auto doc = writtenCameras(chunk);
    const auto elements = doc->findChild("cameras")->findChildren("camera");
    ASSERT_EQ(elements.size(), 2u);
    EXPECT_EQ(elements[1]->attribute("master_id", std::string()), "0");
    EXPECT_FALSE(elements[1]->findChild("transform"));
    EXPECT_TRUE(elements[0]->findChild("transform"));

    auto back = readBack(*doc);
    EXPECT_EQ(back->camera(1)->master(), back->camera(0));
    EXPECT_EQ(back->camera(0)->rigCameras(), (std::vector<std::shared_ptr<CameraBase>>{back->camera(0), back->camera(1)}));
    EXPECT_EQ(writeXml(*writtenCameras(back)), writeXml(*doc));
    EXPECT_EQ(back->sensor(1)->rotation(), matrix3x3<double>::identity()); // a slave's fixed identity offset stays
    EXPECT_TRUE(back->sensor(1)->rotationFixed());

    // Older documents: the master alone, with a plane per rig camera; read back, the same rig.
    DocumentWriteContext older;
    older.documentVersion = {1, 3, 0};
    auto root = XmlElement::create("chunk");
    writeSensors(older, *root, chunk);
    const XmlElement* olderCameras = writeCameras(older, *root, chunk);
    ASSERT_EQ(olderCameras->findChildren("camera").size(), 1u);
    const auto planes = olderCameras->findChildren("camera")[0]->findChildren("plane");
    ASSERT_EQ(planes.size(), 2u);
    EXPECT_EQ(planes[1]->attribute("sensor_id", std::string()), "1");
    auto fromOlder = makeChunk();
    readSensors(older, root->findChild("sensors"), fromOlder);
    readCameras(older, olderCameras, fromOlder);
    ASSERT_TRUE(fromOlder->camera(1));
    EXPECT_EQ(fromOlder->camera(1)->masterKey(), 0);
    EXPECT_EQ(fromOlder->camera(1)->sensor(), fromOlder->sensor(1));
    EXPECT_EQ(fromOlder->cameraCount(0), 2u);

    // Relinking moves the slave between masters; a slave cannot lead, a master cannot follow.
    auto other = chunk->addCamera(2, nullptr);
    slave->setMaster(other);
    EXPECT_TRUE(master->slaveKeys().empty());
    EXPECT_THROW(master->setMaster(slave), std::runtime_error);
    try {
        other->setMaster(master);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Can't set master camera as slave");
    }
    slave->setMaster(nullptr);
    EXPECT_TRUE(slave->isMaster());
    EXPECT_TRUE(other->slaveKeys().empty());
}

TEST(CamerasElement, RigFailuresAndOlderPlanes)
{
    struct Case {
        const char* xml;
        const char* error;
    };
    for (const Case& c :
         {Case{"<chunk><cameras><camera id='0' master_id='7'/></cameras></chunk>", "Invalid camera.master_id: 7"},
          Case{"<chunk><cameras><camera id='0'/><camera id='1' master_id='0'/><camera id='2' master_id='1'/>"
               "</cameras></chunk>",
               "Can't set slave camera as master"},
          Case{"<chunk><cameras><camera id='0'><plane id='0'/><plane id='1' sensor_id='-3'/></camera></cameras>"
               "</chunk>",
               "Invalid plane.sensor_id: 4294967293"}}) {
        try {
            readBack(*parseXml(c.xml));
            ADD_FAILURE() << c.xml;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.error) << c.xml;
        }
    }
    const auto chunk = readBack(*parseXml("<chunk><sensors><sensor id='0'/><sensor id='1' master_id='0'/></sensors>"
                                          "<cameras><camera id='4' sensor_id='0' label='a'><plane id='4'/>"
                                          "<plane id='5' sensor_id='1'/></camera></cameras></chunk>"));
    // A master camera on a two-plane sensor rig without its second camera gains one.
    const auto completed =
        readBack(*parseXml("<chunk><sensors><sensor id='0'/><sensor id='1' master_id='0'/></sensors>"
                           "<cameras next_id='3'><camera id='2' sensor_id='0' label='b'/></cameras></chunk>"));
    ASSERT_EQ(completed->cameraCount(0), 2u);
    ASSERT_TRUE(completed->camera(3));
    EXPECT_EQ(completed->camera(3)->masterKey(), 2);
    EXPECT_EQ(completed->camera(3)->sensor(), completed->sensor(1));
    EXPECT_EQ(completed->camera(3)->label(), "b");

    const auto plane = chunk->camera(5);
    ASSERT_TRUE(plane);
    EXPECT_EQ(plane->masterKey(), 4);
    EXPECT_EQ(plane->label(), "a");
    EXPECT_EQ(plane->sensor(), chunk->sensor(1));
}

TEST(CamerasElement, ReadingIntoAChunkKeepsOnlyTheRigLinksTheDocumentNames)
{
    auto chunk = makeChunk();
    auto a = chunk->addCamera(0, nullptr), b = chunk->addCamera(1, nullptr), c = chunk->addCamera(2, nullptr);
    b->setMaster(a);
    c->setMaster(a);
    // Roles swapped: 1 now leads 0; 2 is on its own.
    readBack(*parseXml("<chunk><cameras><camera id='0' master_id='1'/><camera id='1'/><camera id='2'/></cameras>"
                       "</chunk>"),
             chunk);
    EXPECT_EQ(a->masterKey(), 1);
    EXPECT_EQ(b->slaveKeys(), (std::set<int>{0}));
    EXPECT_TRUE(c->isMaster());
    EXPECT_TRUE(a->slaveKeys().empty());

    // A rig whose master is no longer listed: the listed slave stays, on its own.
    readBack(*parseXml("<chunk><cameras><camera id='0'/></cameras></chunk>"), chunk);
    ASSERT_EQ(chunk->cameraCount(0), 1u);
    EXPECT_TRUE(a->isMaster());

    // An older document's planes join the camera that lists them, not the camera's earlier master.
    auto d = chunk->addCamera(3, nullptr);
    d->setMaster(a);
    readBack(*parseXml("<chunk><cameras><camera id='0'/><camera id='3'><plane id='3'/><plane id='7'/></camera>"
                       "</cameras></chunk>"),
             chunk);
    EXPECT_TRUE(d->isMaster());
    EXPECT_EQ(d->slaveKeys(), (std::set<int>{7}));
    EXPECT_EQ(chunk->camera(7)->masterKey(), 3);
    EXPECT_TRUE(a->slaveKeys().empty());
}

TEST(CamerasElement, EffectiveCalibrationTakesThePerPhotoParametersFromTheCamera)
{
    auto chunk = makeChunk();
    auto sensor = chunk->addSensor(0, nullptr);
    sensor->setResolution(4000, 3000);
    Calibration initial(SensorTypeFrame, 4000, 3000);
    initial.f = 3000;
    initial.k1 = 0.1;
    sensor->setInitialCalibration(initial);
    sensor->setPhotoParams(1 << 0); // f per photo
    auto camera = chunk->addCamera(0, nullptr);
    camera->setSensor(sensor);
    EXPECT_EQ(camera->calibration().f, 3000); // the sensor's without an own calibration
    Calibration own(SensorTypeFrame, 4000, 3000);
    own.f = 3100;
    own.k1 = 0.7; // not per photo: the sensor's stands
    camera->setCalibration(own);
    EXPECT_EQ(camera->calibration().f, 3100);
    EXPECT_EQ(camera->calibration().k1, 0.1);
    sensor->setType(SensorTypeRpc); // an rpc camera's own calibration stands whole
    EXPECT_EQ(camera->calibration().k1, 0.7);
}

TEST(CamerasElement, ListsGroupsAndReferencesToNothing)
{
    const auto foreignComponent = parseXml("<chunk><cameras><camera id='1' component_id='3'/></cameras></chunk>");
    EXPECT_EQ(omb::test::messageOf([&] { readBack(*foreignComponent); }), "Invalid camera.component_id: 3");
    // A group type other than "folder" and "station" leaves the type as it was.
    auto chunk = makeChunk();
    chunk->addCameraGroup(2, nullptr)->setType(CameraGroup::Station);
    readBack(*parseXml("<chunk><cameras><group id='2' type='Folder'/></cameras></chunk>"), chunk);
    EXPECT_EQ(chunk->cameraGroup(2)->type(), CameraGroup::Station);
    readBack(*parseXml("<chunk><cameras><group id='2' type='folder'/></cameras></chunk>"), chunk);
    EXPECT_EQ(chunk->cameraGroup(2)->type(), CameraGroup::Folder);

    // A chunk without cameras still writes its counters.
    auto empty = makeChunk();
    empty->setNextCameraKey(7);
    const auto written = writtenCameras(empty);
    const XmlElement* cameras = written->findChild("cameras");
    ASSERT_NE(cameras, nullptr);
    EXPECT_EQ(cameras->attribute("next_id", std::string()), "7");
    EXPECT_EQ(readBack(*writtenCameras(empty))->nextCameraKey(), 7);

    // A camera in a group that is none of the chunk's is refused.
    auto other = makeChunk();
    chunk->addCamera(0, nullptr)->setGroup(other->addCameraGroup(0, nullptr));
    EXPECT_EQ(omb::test::messageOf([&] { writtenCameras(chunk); }), "Can't save camera");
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

namespace omb {
namespace {

TEST(MarkersElement, ReferencesRoundTripWithFiducialYNegatedInTheDocument)
{
    auto chunk = makeChunk();
    auto gcp = chunk->addMarker(1, nullptr);
    MarkerReference r;
    r.location = {10, 20, 30.5};
    r.locationSet = true;
    r.accuracy = {0.02, 0.02, 0.05};
    r.accuracySet = true;
    r.enabled = false;
    gcp->setReference(r);
    auto fiducial = chunk->addMarker(2, nullptr);
    fiducial->setType(MarkerBase::Fiducial);
    MarkerReference f;
    f.location = {10, 20, 0};
    f.locationSet = true;
    fiducial->setReference(f);
    chunk->addMarker(3, nullptr); // no reference: none written

    DocumentWriteContext context;
    auto root = XmlElement::create("chunk");
    writeMarkers(context, *root, chunk);
    const auto doc = parseXml(writeXml(*root));
    const auto markers = doc->findChild("markers")->findChildren("marker");
    ASSERT_EQ(markers.size(), 3u);
    const XmlElement* ref = markers[0]->findChild("reference");
    EXPECT_EQ(ref->attribute("sxy", std::string()), "0.02");
    EXPECT_EQ(ref->attribute("sz", std::string()), "0.050000000000000003");
    EXPECT_EQ(markers[1]->findChild("reference")->attribute("y", std::string()), "-20");
    EXPECT_EQ(markers[2]->findChild("reference"), nullptr);

    auto other = makeChunk();
    readMarkers(context, doc->findChild("markers"), other);
    EXPECT_EQ(other->marker(1)->reference(), r);
    EXPECT_EQ(other->marker(2)->reference(), f);
    EXPECT_FALSE(other->marker(3)->reference().locationSet);

    struct Case {
        const char* xml;
        vector3<double> location;
        bool locationSet;
        vector3<double> accuracy;
        bool accuracySet;
    };
    for (const Case& c : std::vector<Case>{
             {"<reference x='1' z='3'/>", {1, 0, 3}, true, {0, 0, 0}, false},
             {"<reference x='1' location='4 5 6'/>", {4, 5, 6}, true, {0, 0, 0}, false},
             {"<reference x='1' location='4 5'/>", {4, 5, 0}, false, {0, 0, 0}, false},
             {"<reference accuracy='1/2/'/>", {0, 0, 0}, false, {1, 2, 2}, true},
             {"<reference sxyz='3' sz='4'/>", {0, 0, 0}, false, {3, 3, 4}, true},
             {"<reference sx='1' sy='-1' sz='1'/>", {0, 0, 0}, false, {1, -1, 1}, false},
         }) {
        const MarkerReference m = readMarkerReference(*parseXml(c.xml));
        EXPECT_EQ(m.locationSet, c.locationSet) << c.xml;
        if (c.locationSet) {
            EXPECT_EQ(m.location, c.location) << c.xml;
        }
        EXPECT_EQ(m.accuracy, c.accuracy) << c.xml;
        EXPECT_EQ(m.accuracySet, c.accuracySet) << c.xml;
        EXPECT_TRUE(m.enabled);
    }
}

} // namespace
} // namespace omb

namespace omb {
namespace {

TEST(MarkersElement, AttributesTypesSensorsAndGroups)
{
    auto chunk = makeChunk();
    auto sensor = chunk->addSensor(0, nullptr);
    auto marker = chunk->addMarker(4, nullptr);
    marker->setSensor(sensor);
    marker->setType(MarkerBase::Fiducial);
    DocumentWriteContext context;
    auto root = XmlElement::create("chunk");
    const XmlElement* e = writeMarkers(context, *root, chunk)->findChild("marker");
    std::vector<std::string> names;
    for (const XmlAttribute& a : e->attributes()) names.push_back(a.name);
    EXPECT_EQ(names, (std::vector<std::string>{"id", "sensor_id", "label", "type"})); // an empty label is written

    struct Case {
        const char* attributes;
        int type;
    };
    for (const Case& c : {Case{"type='fiducial' internal='true'", MarkerBase::Fiducial},
                          Case{"type='other' internal='true'", MarkerBase::Internal},
                          Case{"internal='1'", MarkerBase::Internal}, Case{"", MarkerBase::Regular}}) {
        auto other = makeChunk();
        readMarkers(context, parseXml(std::string("<markers><marker id='1' ") + c.attributes + "/></markers>").get(),
                    other);
        EXPECT_EQ(other->marker(1)->type(), c.type) << c.attributes;
    }
    // Without "sensor_id" the marker loses its sensor; a sensor that is not there fails before anything is made.
    readMarkers(context, parseXml("<markers><marker id='4'/></markers>").get(), chunk);
    EXPECT_FALSE(marker->sensor());
    EXPECT_EQ(omb::test::messageOf([&] {
                  readMarkers(context, parseXml("<markers><marker id='9' sensor_id='7'/></markers>").get(), chunk);
              }),
              "Invalid marker.sensor_id: 7");
    EXPECT_FALSE(chunk->marker(9));

    // Groups without markers write nothing, and reading that keeps the groups.
    auto groups = makeChunk();
    groups->addMarkerGroup(0, nullptr);
    auto r = XmlElement::create("chunk");
    EXPECT_EQ(writeMarkers(context, *r, groups), nullptr);
    readMarkers(context, r->findChild("markers"), groups);
    EXPECT_EQ(groups->markerGroupKeys(0).size(), 1u);
    // A marker in a group that is none of the chunk's is refused.
    auto stray = makeChunk();
    groups->addMarker(0, nullptr)->setGroup(stray->addMarkerGroup(0, nullptr));
    EXPECT_EQ(omb::test::messageOf([&] { writeMarkers(context, *r, groups); }), "Can't save marker");
}

TEST(ScalebarsElement, EndpointsMetadataAndReference)
{
    auto chunk = makeChunk();
    for (int k : {3, 4}) chunk->addMarker(k, nullptr);
    for (int k : {1, 2}) chunk->addCamera(k, nullptr);
    struct Case {
        const char* endpoints;
        const char* error; // or null
        bool onMarkers;
    };
    for (const Case& c : {
             Case{"<endpoint marker_id='3'/><endpoint marker_id='4'/><endpoint camera_id='1'/>", nullptr, true},
             Case{"<endpoint marker_id='3'/><endpoint camera_id='1'/>", "Wrong scalebar endpoints", false},
             Case{"<endpoint marker_id='3'/><endpoint marker_id='4'/><endpoint marker_id='3'/>"
                  "<endpoint camera_id='1'/>",
                  "Wrong scalebar endpoints", false},
             Case{"<endpoint marker_id='3'/><endpoint marker_id='4'/><endpoint marker_id='3'/>"
                  "<endpoint camera_id='1'/><endpoint camera_id='2'/>",
                  nullptr, false},
             Case{"<endpoint marker_id='3' camera_id='1'/><endpoint marker_id='4'/>", nullptr, true},
         }) {
        auto target = makeChunk();
        target->copyFrom(*chunk);
        DocumentWriteContext context;
        const std::string xml = std::string("<scalebars><scalebar id='5'>") + c.endpoints + "</scalebar></scalebars>";
        const std::string failure = omb::test::messageOf([&] { readScalebars(context, parseXml(xml).get(), target); });
        if (c.error) {
            EXPECT_EQ(failure, c.error) << c.endpoints;
            continue;
        }
        ASSERT_EQ(failure, "<no exception>") << c.endpoints;
        const auto bar = target->scalebar(5);
        EXPECT_EQ(bar->marker1() != nullptr, c.onMarkers) << c.endpoints;
        EXPECT_EQ(bar->camera1() != nullptr, !c.onMarkers) << c.endpoints;
    }

    // Written: the end points as children; read again without "meta" and "reference", both are cleared.
    auto bar = chunk->addScalebar(5, chunk->marker(3), chunk->marker(4));
    ScalebarReference r;
    r.distance = 2;
    r.distanceSet = true;
    bar->setReference(r);
    MetaData meta;
    meta.set("k", "v");
    bar->assignMeta(meta);
    chunk->addScalebar(6, chunk->marker(3), nullptr); // an end point gone: not written
    DocumentWriteContext context;
    auto root = XmlElement::create("chunk");
    const XmlElement* written = writeScalebars(context, *root, chunk);
    ASSERT_EQ(written->findChildren("scalebar").size(), 1u);
    const auto endpoints = written->findChild("scalebar")->findChildren("endpoint");
    ASSERT_EQ(endpoints.size(), 2u);
    EXPECT_EQ(endpoints[1]->attribute("marker_id", std::string()), "4");
    EXPECT_EQ(written->findChild("scalebar")->attribute("label", std::string("absent")), "");
    readScalebars(context, parseXml("<scalebars><scalebar id='5'><endpoint camera_id='1'/><endpoint camera_id='2'/>"
                                    "</scalebar></scalebars>")
                               .get(),
                  chunk);
    EXPECT_EQ(bar->marker1(), chunk->marker(3)); // an existing scalebar keeps its end points
    EXPECT_FALSE(bar->reference().distanceSet);
    EXPECT_TRUE(bar->reference().enabled);
    EXPECT_EQ(bar->meta().size(), 0u);
    EXPECT_FALSE(chunk->scalebar(6));

    // Groups without scalebars write nothing.
    auto groups = makeChunk();
    groups->addScalebarGroup(0, nullptr);
    EXPECT_EQ(writeScalebars(context, *root, groups), nullptr);
}

TEST(CameraTracksElement, SettingsAndKeyframesRoundTrip)
{
    auto chunk = makeChunk();
    chunk->addCamera(4, nullptr)->setType(CameraBase::Keyframe);
    auto track = chunk->addCameraTrack(1, nullptr);
    track->setKeyframeKeys({4});
    CameraTrack::Settings s;
    s.duration = 12.5;
    s.fieldOfView = 0;
    s.loop = true;
    s.interpolation = 1;
    track->setSettings(s);
    DocumentWriteContext context;
    auto root = XmlElement::create("chunk");
    writeCameraTracks(context, *root, chunk);
    const auto doc = parseXml(writeXml(*root));
    const XmlElement* e = doc->findChild("camera_tracks")->findChild("camera_track");
    EXPECT_EQ(e->findChild("keyframe_ids")->text(), "4");
    EXPECT_EQ(e->findChild("field_of_view"), nullptr);
    EXPECT_EQ(e->findChild("interpolation")->text(), "bspline");
    auto other = makeChunk();
    readCameraTracks(context, doc->findChild("camera_tracks"), other);
    ASSERT_TRUE(other->cameraTrack(1));
    EXPECT_EQ(other->cameraTrack(1)->keyframeKeys(), (std::vector<uint32_t>{4}));
    CameraTrack::Settings expected = s;
    expected.fieldOfView = 30; // not written when 0: the default stays
    EXPECT_EQ(other->cameraTrack(1)->settings(), expected);
    EXPECT_EQ(e->attribute("label", std::string("absent")), ""); // an empty label is written

    // Without "active_id" no track is active.
    other->setActiveCameraTrack(1);
    readCameraTracks(context, parseXml("<camera_tracks><camera_track id='1'/></camera_tracks>").get(), other);
    EXPECT_EQ(other->activeCameraTrackKey(), -1);
}

TEST(ScalebarsElement, ReferenceDistanceRoundTrips)
{
    auto chunk = makeChunk();
    auto a = chunk->addMarker(1, nullptr), b = chunk->addMarker(2, nullptr);
    auto bar = chunk->addScalebar(5, a, b);
    ScalebarReference r;
    r.distance = 1.25;
    r.distanceSet = true;
    r.accuracy = 0.001;
    r.accuracySet = true;
    bar->setReference(r);
    DocumentWriteContext context;
    auto root = XmlElement::create("chunk");
    writeMarkers(context, *root, chunk);
    writeScalebars(context, *root, chunk);
    const auto doc = parseXml(writeXml(*root));
    auto other = makeChunk();
    readMarkers(context, doc->findChild("markers"), other);
    readScalebars(context, doc->findChild("scalebars"), other);
    EXPECT_EQ(other->scalebar(5)->reference(), r);
    for (const char* xml : {"<reference d='-1' accuracy='0'/>", "<reference enabled='false'/>"}) {
        const ScalebarReference back = readScalebarReference(*parseXml(xml));
        EXPECT_FALSE(back.distanceSet) << xml;
        EXPECT_FALSE(back.accuracySet) << xml;
    }
}

} // namespace
} // namespace omb

namespace omb {
namespace {

TEST(CamerasElement, ReferencesRoundTripInBothAngleConventions)
{
    CameraReference r;
    r.location = {12.5, 45.25, 300};
    r.locationSet = true;
    r.locationAccuracy = {2, 2, 5};
    r.locationAccuracySet = true;
    r.rotation = {90, -1.5, 0.25};
    r.rotationSet = true;
    r.rotationAccuracy = {3, 1, 1};
    r.rotationAccuracySet = true;
    r.rotationEnabled = false;
    for (const int angles : {1, 2}) {
        auto root = XmlElement::create("camera");
        const XmlElement* e = writeCameraReference(*root, r, angles);
        EXPECT_EQ(e->attribute("sxy", std::string()), "2");
        EXPECT_EQ(e->attribute("rotation_enabled", std::string()), "false");
        if (angles == 1) {
            EXPECT_EQ(e->attribute("yaw", std::string()), "90");
            EXPECT_EQ(e->attribute("spr", std::string()), "1");
        } else {
            EXPECT_EQ(e->attribute("a", std::string()), "90");
            EXPECT_EQ(e->attribute("sc", std::string()), "1");
        }
        EXPECT_EQ(readCameraReference(*parseXml(writeXml(*e))), r) << angles;
    }
    struct Case {
        const char* xml;
        bool locationSet, rotationSet, locationAccuracySet, rotationAccuracySet, enabled, rotationEnabled;
    };
    for (const Case& c : std::vector<Case>{
             {"<reference x='1'/>", true, false, false, false, true, true},
             {"<reference rotation='1 2 3' enabled='false'/>", false, true, false, false, true, false},
             {"<reference location='1 2' sxyz='1'/>", false, false, true, false, true, true},
             {"<reference x='1' sxy='1' sz='0' sypr='2/1/' enabled='false'/>", true, false, false, true, false, true},
         }) {
        const CameraReference b = readCameraReference(*parseXml(c.xml));
        EXPECT_EQ(b.locationSet, c.locationSet) << c.xml;
        EXPECT_EQ(b.rotationSet, c.rotationSet) << c.xml;
        EXPECT_EQ(b.locationAccuracySet, c.locationAccuracySet) << c.xml;
        EXPECT_EQ(b.rotationAccuracySet, c.rotationAccuracySet) << c.xml;
        EXPECT_EQ(b.enabled, c.enabled) << c.xml;
        EXPECT_EQ(b.rotationEnabled, c.rotationEnabled) << c.xml;
    }
    // Carried by the camera element.
    auto chunk = makeChunk();
    chunk->addCamera(1, nullptr)->setReference(r);
    const auto doc = writtenCameras(chunk);
    EXPECT_EQ(readBack(*doc)->camera(1)->reference(), r);
}

} // namespace
} // namespace omb
