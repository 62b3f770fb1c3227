#include <gtest/gtest.h>

#include "base/xml/xml_io.h"
#include "document/camera_base.h"
#include "document/chunk.h"
#include "document/frame.h"
#include "document/frame_objects.h"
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
