#include <gtest/gtest.h>

#include "base/xml/xml_io.h"
#include "document/camera_base.h"
#include "document/chunk.h"
#include "document/frame.h"
#include "document/frame_objects.h"
#include "document/marker_base.h"
#include "document/processing_settings.h"
#include "document/testing/temp_folder.h"
#include "document/sensor.h"
#include "document/workspace/workspace.h"
#include "document/xml/chunk_element.h"

namespace omb {
namespace {

const std::string kFramePath = "/p/x.files/0/0/frame.zip";

struct Fixture {
    std::shared_ptr<Chunk> chunk = makeChunk();
    std::shared_ptr<Frame> frame;
    Fixture()
    {
        frame = chunk->addFrame();
        chunk->addCamera(3, nullptr);
        chunk->addCamera(5, nullptr)->setSensor(chunk->addSensor(0, nullptr));
    }
    std::vector<std::shared_ptr<Camera>> read(const std::string& xml)
    {
        DocumentWriteContext context;
        return readFrameCameras(context, parseXml(xml).get(), frame, kFramePath);
    }
    XmlElementPtr written()
    {
        DocumentWriteContext context;
        auto root = XmlElement::create("frame");
        writeFrameCameras(context, *root, frame, kFramePath);
        return parseXml(writeXml(*root));
    }
};

TEST(FrameCamerasElement, PhotosVignettingAndMetadataRoundTrip)
{
    Fixture f;
    const auto cameras = f.read("<cameras><camera camera_id='3'><photo path='..\\..\\..\\images\\a.jpg' layer='2'>"
                                "<meta><property name='Exif/Make' value='M'/></meta></photo>"
                                "<vignetting><coeff i='1' j='0'>0.25</coeff></vignetting>"
                                "<meta><property name='note' value='n'/></meta></camera>"
                                "<camera camera_id='5'><photo path='/data/b.tif' layer='-1' plane='0'/></camera>"
                                "<camera camera_id='9'/></cameras>");
    ASSERT_EQ(cameras.size(), 3u);
    EXPECT_EQ(cameras[2], nullptr);
    const auto photo = f.frame->camera(3)->photo();
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->path(), "/p/images/a.jpg");
    EXPECT_EQ(photo->layer(), 2u);
    EXPECT_EQ(photo->meta().get("Exif/Make"), "M");
    EXPECT_EQ(f.frame->camera(3)->vignetting().bands.at(0)[1], 0.25);
    EXPECT_EQ(f.frame->camera(3)->meta().get("note"), "n");
    EXPECT_EQ(f.frame->camera(5)->photo()->layer(), 0u);

    const auto doc = f.written();
    const auto cams = doc->findChild("cameras")->findChildren("camera");
    ASSERT_EQ(cams.size(), 2u);
    EXPECT_EQ(cams[0]->findChild("photo")->attribute("path", std::string()), "../../../images/a.jpg");
    EXPECT_EQ(cams[0]->findChild("photo")->attribute("layer", std::string()), "2");
    EXPECT_EQ(cams[1]->findChild("photo")->attribute("path", std::string()), "../../../../data/b.tif");
    EXPECT_FALSE(cams[1]->findChild("photo")->hasAttribute("layer"));

    Fixture g;
    g.read(writeXml(*doc->findChild("cameras")));
    EXPECT_EQ(g.frame->camera(3)->photo()->path(), "/p/images/a.jpg");
    EXPECT_EQ(g.frame->camera(5)->photo()->path(), "/data/b.tif");
    EXPECT_EQ(g.frame->camera(3)->vignetting(), f.frame->camera(3)->vignetting());
}

TEST(FrameCamerasElement, AbsolutePathsAndEmptyFrames)
{
    Fixture f;
    f.chunk->removeCameras({3, 5}, ProgressCallback());
    DocumentWriteContext context;
    auto root = XmlElement::create("frame");
    EXPECT_EQ(writeFrameCameras(context, *root, f.frame, kFramePath), nullptr);

    Fixture g;
    const auto written = g.written();
    const XmlElement* bare = written->findChild("cameras")->findChild("camera");
    EXPECT_EQ(bare->childCount(), 0u);
    EXPECT_EQ(bare->attributes().size(), 1u);

    // With absolute paths asked for, paths are written as the photos hold them.
    auto workspace = Workspace::create();
    auto chunk = workspace->addChunk();
    auto frame = chunk->frames().front();
    chunk->addCamera(1, nullptr);
    auto photo = std::make_shared<Photo>();
    photo->setPath("/p/images/a.jpg");
    frame->camera(1)->setPhoto(photo);
    for (const bool absolute : {false, true}) {
        workspace->setAbsolutePaths(absolute);
        auto r = XmlElement::create("frame");
        writeFrameCameras(context, *r, frame, kFramePath);
        EXPECT_EQ(r->findChild("cameras")->findChild("camera")->findChild("photo")->attribute("path", std::string()),
                  absolute ? "/p/images/a.jpg" : "../../../images/a.jpg");
    }
}

// A chunk with a rig of three cameras (10 the master, 11 and 12 its slaves)
// on a rig of three sensors, and camera 3 alone.
struct RigFixture {
    std::shared_ptr<Chunk> chunk = makeChunk();
    std::shared_ptr<Frame> frame;
    RigFixture()
    {
        frame = chunk->addFrame();
        chunk->addCamera(3, nullptr);
        const auto master = chunk->addSensor(0, nullptr);
        const auto master10 = chunk->addCamera(10, nullptr);
        master10->setSensor(master);
        for (int i = 1; i <= 2; ++i) {
            const auto sensor = chunk->addSensor(i, nullptr);
            sensor->setMaster(master);
            const auto slave = chunk->addCamera(10 + i, nullptr);
            slave->setSensor(sensor);
            slave->setMaster(master10);
        }
    }
};

TEST(FrameCamerasElement, OlderDocumentsHoldARigAsPlanesOfItsMaster)
{
    RigFixture f;
    for (int key : {3, 10, 11, 12}) {
        auto photo = std::make_shared<Photo>();
        photo->setPath("/p/images/" + std::to_string(key) + ".jpg");
        f.frame->camera(key)->setPhoto(photo);
    }
    Vignetting v;
    v.bands.push_back({});
    v.bands[0][1] = 0.5;
    f.frame->camera(11)->setVignetting(v);
    MetaData meta;
    meta.set("note", "twelve");
    f.frame->camera(12)->assignMeta(meta);

    DocumentWriteContext older;
    older.documentVersion = {1, 3, 0};
    auto root = XmlElement::create("frame");
    writeFrameCameras(older, *root, f.frame, kFramePath);
    const auto doc = parseXml(writeXml(*root));
    const auto cameras = doc->findChild("cameras")->findChildren("camera");
    ASSERT_EQ(cameras.size(), 2u);
    EXPECT_EQ(cameras[0]->attribute("camera_id", std::string()), "3");
    EXPECT_FALSE(cameras[0]->findChild("photo")->hasAttribute("plane")); // a camera alone has no planes
    EXPECT_EQ(cameras[1]->attribute("camera_id", std::string()), "10");
    const auto photos = cameras[1]->findChildren("photo");
    ASSERT_EQ(photos.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(photos[i]->attribute("plane", std::string()), std::to_string(i));
        EXPECT_EQ(photos[i]->attribute("path", std::string()), "../../../images/1" + std::to_string(i) + ".jpg");
    }
    EXPECT_EQ(cameras[1]->findChild("vignetting")->attribute("plane", std::string()), "1");
    EXPECT_EQ(cameras[1]->findChild("meta")->attribute("plane", std::string()), "2");

    RigFixture g;
    readFrameCameras(older, doc->findChild("cameras"), g.frame, kFramePath);
    for (int key : {3, 10, 11, 12}) {
        ASSERT_TRUE(g.frame->camera(key)->photo()) << key;
        EXPECT_EQ(g.frame->camera(key)->photo()->path(), f.frame->camera(key)->photo()->path());
    }
    EXPECT_EQ(g.frame->camera(11)->vignetting(), v);
    EXPECT_TRUE(g.frame->camera(10)->vignetting().bands.empty());
    EXPECT_EQ(g.frame->camera(12)->meta().get("note"), "twelve");
    EXPECT_EQ(g.frame->camera(10)->meta().size(), 0u);

    // From 1.4.0 on every camera has its own element and no planes.
    DocumentWriteContext newer;
    auto current = XmlElement::create("frame");
    const XmlElement* written = writeFrameCameras(newer, *current, f.frame, kFramePath);
    EXPECT_EQ(written->findChildren("camera").size(), 4u);
    for (const XmlElement* c : written->findChildren("camera"))
        for (const XmlElement* child : c->children()) EXPECT_FALSE(child->hasAttribute("plane"));
}

TEST(FrameCamerasElement, ReferencesToNothingFail)
{
    struct Case {
        const char* xml;
        const char* error;
    };
    for (const Case c : {Case{"<cameras><camera><photo path='a'/></camera></cameras>", "Missing camera id"},
                         Case{"<cameras><camera camera_id='9'><photo path='a'/></camera></cameras>", "Invalid camera id"},
                         Case{"<cameras><camera camera_id='5'><photo plane='1'/></camera></cameras>", "Invalid camera id"},
                         Case{"<cameras><camera camera_id='3'><vignetting plane='0'/></camera></cameras>", "Null sensor"},
                         Case{"<cameras><camera camera_id='3'><fiducials/></camera></cameras>", "Null sensor"},
                         Case{"<cameras><camera camera_id='8'><meta/></camera></cameras>", "Invalid camera id"}}) {
        Fixture f;
        try {
            f.read(c.xml);
            ADD_FAILURE() << c.xml;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.error) << c.xml;
        }
    }
}

} // namespace
} // namespace omb

namespace omb {
namespace {

TEST(FrameMarkersElement, PositionCovarianceRoundTrips)
{
    auto chunk = makeChunk();
    auto frame = chunk->addFrame();
    chunk->addMarker(2, nullptr);
    matrix3x3<double> c = matrix3x3<double>::identity();
    c.m[1] = 0.5;
    frame->marker(2)->setPositionCovariance(c);
    chunk->addMarker(3, nullptr); // zero covariance: not written
    DocumentWriteContext context;
    auto root = XmlElement::create("frame");
    writeFrame(context, root.get(), frame, "");
    const auto doc = parseXml(writeXml(*root));
    const auto markers = doc->findChild("markers")->findChildren("marker");
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_EQ(markers[1]->findChild("position_covariance"), nullptr);
    auto other = makeChunk();
    auto otherFrame = other->addFrame();
    other->addMarker(2, nullptr);
    other->addMarker(3, nullptr);
    readFrame(context, doc.get(), otherFrame, "");
    EXPECT_EQ(otherFrame->marker(2)->positionCovariance(), c);
}

} // namespace
} // namespace omb

namespace omb {
namespace {

TEST(FrameMarkersElement, OlderDocumentsNameRigCamerasByMasterAndPlane)
{
    RigFixture f;
    f.chunk->addMarker(1, nullptr);
    MarkerProjection p;
    p.x = 1.5f;
    p.valid = true;
    for (int key : {3, 10, 12}) f.frame->marker(1)->setProjection({Camera::kTypeIndex, key}, p);
    f.frame->marker(1)->setProjection({Camera::kTypeIndex, 99}, p); // no such camera: dropped
    f.frame->marker(1)->setProjection({22, 2}, p);

    for (const bool older : {true, false}) {
        DocumentWriteContext context;
        if (older) context.documentVersion = {1, 3, 0};
        auto root = XmlElement::create("frame");
        writeFrame(context, root.get(), f.frame, "");
        const auto doc = parseXml(writeXml(*root));
        const auto locations = doc->findChild("markers")->findChild("marker")->findChildren("location");
        ASSERT_EQ(locations.size(), 4u);
        EXPECT_EQ(locations[2]->attribute("camera_id", std::string()), older ? "10" : "12");
        EXPECT_EQ(locations[2]->attribute("plane", std::string("none")), older ? "2" : "none");
        EXPECT_EQ(locations[0]->attribute("camera_id", std::string()), "3"); // no sensor: no plane
        EXPECT_FALSE(locations[0]->hasAttribute("plane"));
        EXPECT_EQ(locations[3]->attribute("dense_cloud_id", std::string()), "2");

        RigFixture g;
        g.chunk->addMarker(1, nullptr);
        readFrame(context, doc.get(), g.frame, "");
        const std::set<MarkerProjectionKey> expected{{6, 3}, {6, 10}, {6, 12}, {22, 2}};
        EXPECT_EQ(g.frame->marker(1)->projectionKeys(), expected) << older;
    }
}

TEST(FrameCamerasElement, FiducialsGoToTheFiducialMarksOfTheSensor)
{
    RigFixture f;
    const auto sensor = f.chunk->sensor(0);
    f.chunk->addMarker(1, nullptr)->setSensor(sensor); // not a fiducial mark
    for (int key : {2, 3}) {
        const auto mark = f.chunk->addMarker(key, nullptr);
        mark->setType(MarkerBase::Fiducial);
        mark->setSensor(sensor);
    }
    EXPECT_EQ(sensor->fiducialKeys(), (std::set<int>{2, 3}));
    DocumentWriteContext context;
    readFrameCameras(context,
                     parseXml("<cameras><camera camera_id='10'><fiducials><fiducial fiducial_id='1' x='4' y='5'/>"
                              "<fiducial fiducial_id='2' x='6' y='7'/></fiducials></camera></cameras>")
                         .get(),
                     f.frame, kFramePath);
    EXPECT_FALSE(f.frame->marker(2)->hasProjection({6, 10}));
    ASSERT_TRUE(f.frame->marker(3)->hasProjection({6, 10}));
    EXPECT_EQ(f.frame->marker(3)->projection({6, 10}).y, 5.0f);
    EXPECT_TRUE(f.frame->marker(3)->projection({6, 10}).pinned);
    EXPECT_FALSE(f.frame->marker(1)->hasProjection({6, 10}));
}

} // namespace
} // namespace omb

namespace omb {
namespace {

// Cloud mode for the lifetime of the guard.
class CloudMode {
public:
    CloudMode() : saved_(processingSettings())
    {
        ProcessingSettings on = saved_;
        on.cloudPaths = true;
        setProcessingSettings(on);
    }
    ~CloudMode() { setProcessingSettings(saved_); }

private:
    ProcessingSettings saved_;
};

TEST(FrameCamerasElement, CloudModeReachesPhotosBelowThePhotosFolder)
{
    testing::TempFolder folder;
    const std::string framePath = folder / "a/b/p.files/0/0/frame.zip";
    const char* xml = "<cameras><camera camera_id='3'><photo path='C:\\in\\x.jpg'><meta>"
                      "<property name='File/CloudPath' value='x\\y.jpg'/></meta></photo></camera>"
                      "<camera camera_id='5'><photo path='z.jpg'/></camera></cameras>";
    CloudMode cloud;
    for (const bool withPhotos : {false, true}) {
        if (withPhotos) std::filesystem::create_directories(folder.path() / "a/b/photos");
        Fixture f;
        DocumentWriteContext context;
        readFrameCameras(context, parseXml(xml).get(), f.frame, framePath);
        const auto photo = f.frame->camera(3)->photo();
        EXPECT_EQ(photo->path(), "C:/in/x.jpg"); // not resolved against the frame
        EXPECT_EQ(photo->cloudPath(), withPhotos ? folder / "a/b/photos/x/y.jpg" : folder / "raw/x/y.jpg");
        EXPECT_EQ(f.frame->camera(5)->photo()->cloudPath(), ""); // no cloud path in its metadata
    }
}

} // namespace
} // namespace omb
