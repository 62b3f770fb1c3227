#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "base/io/zip_writer.h"
#include "base/xml/xml_io.h"
#include "document/archive/project_archive_reader.h"
#include "document/archive/project_archive_writer.h"
#include "document/asset.h"
#include "document/camera_base.h"
#include "document/chunk.h"
#include "document/frame.h"
#include "document/frame_objects.h"
#include "document/group.h"
#include "document/marker_base.h"
#include "document/sensor.h"
#include "document/testing/older_archive.h"
#include "document/workspace/workspace.h"
#include "document/xml/elements.h"
#include "image/io/image_format.h"

namespace omb {
namespace {

TEST(OlderPhotoMeta, NamesBecomeCurrentKeys)
{
    MetaData meta;
    readOlderPhotoMeta(*parseXml("<meta><param name='flength' value='4.50'/><param name='exposure' value='0'/>"
                                 "<param name='fnumber' value='-1'/><param name='iso' value='100'/>"
                                 "<param name='orientation' value='0'/><param name='yaw_angle' value='-2.5'/>"
                                 "<param name='roll_angle' value='0'/><param name='Custom/Key' value='x y'/>"
                                 "<param name='Exif/Make' value='Other'/><param name='make' value='Maker'/>"
                                 "<param name='model' value=''/></meta>"),
                       meta);
    EXPECT_EQ(meta.map(), (std::map<std::string, std::string>{{"Custom/Key", "x y"},
                                                              {"Exif/FocalLength", "4.50"},
                                                              {"Exif/ISOSpeedRatings", "100"},
                                                              {"Exif/Make", "Maker"},
                                                              {"MPF/YawAngle", "-2.5"}}));
}

class OlderCameras : public testing::OlderArchiveTest {};

TEST_F(OlderCameras, CamerasSensorsAndPhotosOfAnOlderChunk)
{
    const std::string doc = R"(<document version="1.0.0"><chunk label="Old">
        <sensors><sensor id="3" label="Body" type="frame"><resolution width="400" height="300"/>
          <calibration class="initial" type="frame"><resolution width="400" height="300"/><fx>510</fx><fy>500</fy>
          </calibration></sensor></sensors>
        <cameras next_id="12">
          <camera id="4" sensor_id="3" label="a.jpg"><transform>1 0 0 5 0 1 0 6 0 0 1 7 0 0 0 1</transform>
            <frames><frame><image path="photos\a.jpg" layer="0"><meta><param name="make" value="M"/></meta></image>
              <mask path="mask4.png"/></frame></frames></camera>
          <group id="2" label="Flight" type="station">
            <camera id="7" label="b.jpg" enabled="false"><resolution width="640" height="480"/>
              <calibration class="user" type="frame"><resolution width="640" height="480"/><fy>600</fy></calibration>
              <transform class="initial">1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</transform><orientation>6</orientation>
              <frames><frame><image path="/abs/b.jpg"/><meta><param name="model" value="FinePix REAL 3D W1"/>
                <param name="flength" value="63/10"/></meta><image layer="1"/></frame></frames></camera>
          </group></cameras></chunk></document>)";
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    const auto workspace = load(doc);
    const std::string warnings = ::testing::internal::GetCapturedStderr() + ::testing::internal::GetCapturedStdout();
    EXPECT_NE(warnings.find("\"mask\" entries of cameras are not loaded"), std::string::npos) << warnings;
    ASSERT_EQ(workspace->chunkCount(), 1u);
    const auto chunk = workspace->loadedChunks().front();
    EXPECT_EQ(chunk->nextCameraKey(), 12);
    ASSERT_EQ(chunk->frameCount(), 1u);

    const auto a = chunk->camera(4);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->sensor(), chunk->sensor(3));
    EXPECT_EQ(chunk->sensor(3)->initialCalibration()->b1, 10);
    EXPECT_EQ(a->storedTransform().m[11], 7);
    const auto photoA = chunk->frames().front()->camera(4)->photo();
    ASSERT_TRUE(photoA);
    EXPECT_EQ(photoA->path(), folder / "photos/a.jpg");
    EXPECT_EQ(photoA->meta().get("Exif/Make"), "M");
    EXPECT_EQ(photoA->meta().get("File/ImageWidth"), "400");

    const auto b = chunk->camera(7);
    ASSERT_TRUE(b);
    EXPECT_FALSE(b->enabled());
    EXPECT_FALSE(b->isTransformSet()); // only "refined" transforms are poses
    EXPECT_EQ(b->orientation(), 6);
    ASSERT_TRUE(b->group());
    EXPECT_EQ(b->group()->type(), CameraGroup::Station);
    EXPECT_EQ(b->calibration().f, 600);
    const auto photoB = chunk->frames().front()->camera(7)->photo();
    EXPECT_EQ(photoB->path(), "/abs/b.jpg");
    EXPECT_EQ(photoB->layer(), 1u);
    const auto sensor = b->sensor();
    ASSERT_TRUE(sensor);
    EXPECT_EQ(sensor->label(), "FinePix REAL 3D W1 R (6.3 mm)");
    EXPECT_EQ(sensor->width(), 640u);
    EXPECT_DOUBLE_EQ(sensor->focalLength(), 6.3);
    EXPECT_EQ(sensor->initialCalibration()->f, 600);
    EXPECT_EQ(photoB->meta().get("File/ImageHeight"), "480");
}

TEST_F(OlderCameras, SensorsAreSharedByEqualDescriptions)
{
    const auto workspace = load(R"(<document version="1.0.0"><chunk><cameras>
        <camera id="0"><resolution width="10" height="10"/></camera>
        <camera id="1"><resolution width="10" height="10"/></camera>
        <camera id="2"><resolution width="10" height="20"/></camera></cameras></chunk></document>)");
    const auto chunk = workspace->loadedChunks().front();
    EXPECT_EQ(chunk->camera(0)->sensor(), chunk->camera(1)->sensor());
    EXPECT_NE(chunk->camera(0)->sensor(), chunk->camera(2)->sensor());
    EXPECT_EQ(chunk->camera(0)->sensor()->label(), ""); // a chunk without frames
}

TEST_F(OlderCameras, ReferencesToNothingFail)
{
    struct Case {
        const char* body;
        const char* error;
    };
    for (const Case c :
         {Case{"<cameras><camera label='x'/></cameras>", "Missing camera id"},
          Case{"<cameras><camera id='1' sensor_id='9'/></cameras>", "Invalid camera.sensor_id: 9"},
          Case{"<cameras><camera id='1' component_id='4'/></cameras>", "Invalid camera.component_id: 4"},
          Case{"<cameras><camera id='1' dense_cloud_id='5'/></cameras>", "Invalid camera.dense_cloud_id: 5"},
          Case{"<cameras><camera id='1' master_id='8'/></cameras>", "Invalid camera.master_id: 8"},
          Case{"<cameras><camera id='1'/><camera id='1'/></cameras>", "Duplicate element keys not allowed"},
          Case{"<cameras><group label='g'/></cameras>", "Missing camera group id"},
          Case{"<sensors><sensor label='s'/></sensors>", "Missing sensor id"},
          Case{"<sensors><sensor id='0' master_id='7'/></sensors>", "Invalid sensor.master_id: 7"},
          Case{"<sensors><sensor id='0'/><sensor id='1' master_id='0'/><sensor id='2' master_id='1'/></sensors>",
               "Can't set slave sensor as master"},
          Case{"<frames><frame id='0'><cameras><camera camera_id='6'/></cameras></frame></frames>",
               "Invalid camera.camera_id: 6"},
          Case{"<cameras><camera id='1'/></cameras><frames><frame id='0'><cameras><camera camera_id='1'>"
               "<photo plane='1'/></camera></cameras></frame></frames>",
               "Invalid camera id"}}) {
        EXPECT_EQ(loadError(std::string("<document version='1.2.0'><chunks><chunk id='0'>") + c.body +
                            "</chunk></chunks></document>"),
                  c.error)
            << c.body;
    }
}

TEST_F(OlderCameras, SensorRigsFromPlanesAndMasterLinks)
{
    const auto workspace = load(R"(<document version="1.2.0"><chunks><chunk id="0"><sensors next_id="9">
        <sensor id="1" label="Rig"><plane id="1"><property name="layer_index" value="0"/></plane>
          <plane id="2" label="nir"><location fixed="false">0.1 0 0</location></plane><plane/>
          <antenna><location x="1" y="2" z="3"/><property name="fixed" value="false"/></antenna></sensor>
        <sensor id="5" master_id="1"/></sensors></chunk></chunks></document>)");
    const auto chunk = workspace->loadedChunks().front();
    const auto master = chunk->sensor(1);
    const auto slave = chunk->sensor(2);
    ASSERT_TRUE(master && slave);
    EXPECT_TRUE(master->isMaster());
    EXPECT_EQ(slave->masterKey(), 1);
    EXPECT_EQ(slave->layerIndex(), 1);
    EXPECT_EQ(slave->location(), (vector3<double>{0.1, 0, 0}));
    EXPECT_FALSE(slave->rotation());
    const auto planes = master->planes();
    ASSERT_EQ(planes.size(), 4u);
    EXPECT_EQ(planes[2]->key(), 9); // the plane without id took the next free key
    EXPECT_EQ(planes[2]->layerIndex(), 2);
    EXPECT_EQ(planes[2]->label(), "Rig");
    EXPECT_EQ(slave->antenna().location.estimate, (vector3<double>{1, 2, 3}));
    EXPECT_FALSE(master->antenna().location.fixed);
    EXPECT_EQ(chunk->sensor(5)->masterKey(), 1);
}

TEST_F(OlderCameras, PlaneCamerasAndMasterLinksFormRigs)
{
    const auto workspace = load(R"(<document version="1.2.0"><chunks><chunk id="0"><sensors>
        <sensor id="1" label="Rig"><plane id="1"/><plane id="2"/></sensor></sensors>
        <cameras><camera id="0" sensor_id="1" label="a"><plane id="0"/><plane id="3" sensor_id="2"/></camera>
          <camera id="6" sensor_id="2" master_id="0"/></cameras></chunk></chunks></document>)");
    const auto chunk = workspace->loadedChunks().front();
    ASSERT_TRUE(chunk->camera(3));
    EXPECT_EQ(chunk->camera(3)->masterKey(), 0);
    EXPECT_EQ(chunk->camera(3)->label(), "a");
    EXPECT_EQ(chunk->camera(3)->sensor(), chunk->sensor(2));
    EXPECT_EQ(chunk->camera(6)->masterKey(), 0);
    EXPECT_EQ(chunk->camera(0)->slaveKeys(), (std::set<int>{3, 6}));
}

TEST_F(OlderCameras, FrameCamerasGivePhotosVignettingAndMetadata)
{
    const auto workspace = load(R"(<document version="1.2.0"><chunks><chunk id="0">
        <cameras><camera id="5" label="c"/></cameras>
        <frames next_id="1"><frame id="0"><cameras><camera camera_id="5">
          <photo path="img/c.tif" layer="2"><meta><param name="iso" value="200"/></meta></photo>
          <vignetting><coeff i="0" j="1">0.5</coeff></vignetting>
          <meta><property name="k" value="v"/></meta></camera></cameras></frame></frames>
        </chunk></chunks></document>)");
    const auto chunk = workspace->loadedChunks().front();
    const auto camera = chunk->frame(0)->camera(5);
    ASSERT_TRUE(camera && camera->photo());
    EXPECT_EQ(camera->photo()->path(), folder / "img/c.tif");
    EXPECT_EQ(camera->photo()->layer(), 2u);
    EXPECT_EQ(camera->photo()->meta().get("Exif/ISOSpeedRatings"), "200");
    EXPECT_EQ(camera->vignetting().bands.at(0)[2], 0.5);
    EXPECT_EQ(camera->meta().get("k"), "v");
}

// Stored images and thumbnails come back byte for byte, whichever place of
// the document names them.
TEST_F(OlderCameras, StoredImagesAndThumbnailsComeBackIntoTheFrame)
{
    const std::string jpeg = std::string("\xFF\xD8\xFF\xE0", 4) + std::string("\0\x01\x02", 3) + "jpeg body";
    const std::string png = std::string("\x89PNG\r\n\x1A\n", 8) + std::string(300, '\0') + "end";
    const std::string tiff = std::string("II*\0", 4) + std::string(40, '\x07');
    const std::map<std::string, std::string> entries = {
        {"thumb0.jpg", jpeg}, {"thumb1.png", png}, {"thumb2.jpg", ""}, {"image0.tif", tiff}};
    const auto workspace = load(R"(<document version="2.0.0"><chunks><chunk id="0">
        <cameras><camera id="5" label="c"/><camera id="6" label="d"/><camera id="8" label="e"/></cameras>
        <frames next_id="1"><frame id="0"><cameras>
          <camera camera_id="5"><photo path="c.jpg"/><thumbnail path="thumb0.jpg"/></camera>
          <camera camera_id="8"><photo path="e.jpg"/><thumbnail path="thumb2.jpg"/></camera>
          <camera camera_id="6"><photo path="d.jpg"/><image path="image0.tif"/></camera></cameras>
          <thumbnails><thumbnail camera_id="6" path="thumb1.png"/></thumbnails></frame></frames>
        </chunk></chunks></document>)",
                                entries);
    const auto frame = workspace->loadedChunks().front()->frame(0);
    const auto thumbnails = frame->loadedThumbnails();
    ASSERT_TRUE(thumbnails);
    // An empty entry is skipped: camera 8 has none.
    EXPECT_EQ(thumbnails->cameraKeys(), (std::vector<int>{frame->camera(5)->key(), frame->camera(6)->key()}));
    EXPECT_EQ(blobToString(thumbnails->thumbnail(frame->camera(5)->key())), jpeg);
    EXPECT_EQ(blobToString(thumbnails->thumbnail(frame->camera(6)->key())), png);
    EXPECT_TRUE(blobIsEmpty(thumbnails->thumbnail(frame->camera(8)->key())));
    const auto images = frame->loadedImages();
    ASSERT_TRUE(images);
    EXPECT_EQ(images->cameraKeys(), (std::vector<int>{frame->camera(6)->key()}));
    EXPECT_EQ(blobToString(images->image(frame->camera(6)->key())), tiff);

    // The per-camera frames of the oldest layout carry them too.
    const auto old = load(R"(<document version="1.0.0"><chunk><cameras>
        <camera id="4"><frames><frame><image path="a.jpg"/><thumbnail path="thumb0.jpg"/></frame></frames></camera>
        </cameras></chunk></document>)",
                          entries);
    const auto oldFrame = old->loadedChunks().front()->frames().front();
    ASSERT_TRUE(oldFrame->loadedThumbnails());
    EXPECT_EQ(blobToString(oldFrame->loadedThumbnails()->thumbnail(oldFrame->camera(4)->key())), jpeg);
}

TEST_F(OlderCameras, StoredImagesAndThumbnailsNamingNothingFail)
{
    const std::string path = folder / "old.obz";
    struct Case {
        std::string frame;
        std::string error;
    };
    for (const Case& c :
         {Case{"<thumbnails><thumbnail camera_id='7' path='thumb0.jpg'/></thumbnails>", "Invalid thumbnail.camera_id: 7"},
          Case{"<thumbnails><thumbnail path='thumb0.jpg'/></thumbnails>", "Invalid thumbnail.camera_id: -1"},
          Case{"<thumbnails><thumbnail camera_id='5' path='thumb9.jpg'/></thumbnails>",
               "Can't find file: thumb9.jpg in " + path},
          // An element without a path names no entry.
          Case{"<cameras><camera camera_id='5'><thumbnail/><image path=''/></camera></cameras>", ""},
          Case{"<cameras><camera camera_id='5'><image path='image9.tif'/></camera></cameras>",
               "Can't find file: image9.tif in " + path}}) {
        EXPECT_EQ(loadError("<document version='2.0.0'><chunks><chunk id='0'><cameras><camera id='5'/></cameras>"
                            "<frames><frame id='0'>" + c.frame + "</frame></frames></chunk></chunks></document>",
                            {{"thumb0.jpg", "x"}}),
                  c.error)
            << c.frame;
    }
}

// Neither form writes stored images or thumbnails yet: the single-file save
// refuses them and a project folder names them on a warning, so none goes
// missing unnoticed.
TEST_F(OlderCameras, StoredImagesAndThumbnailsAreNeverDroppedSilently)
{
    auto workspace = Workspace::create();
    auto chunk = workspace->addChunk();
    chunk->setLabel("C");
    auto frame = chunk->addFrame();
    ASSERT_TRUE(frame->loadedThumbnails());
    frame->loadedThumbnails()->setThumbnail(3, blobFromString("abc"));
    frame->addNewImages();
    frame->loadedImages()->setImage(3, blobFromString("img"));
    frame->loadedImages()->setImage(4, blobFromString("img"));
    ProjectArchiveWriter writer;
    try {
        writer.save(workspace, folder / "t.obz", ProgressCallback());
        ADD_FAILURE() << "saved";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Can't save images, thumbnails of chunk \"C\" in a single-file project 2.2.0");
    }
    ::testing::internal::CaptureStderr();
    frame->loadedThumbnails()->save();
    frame->loadedImages()->save();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Warning: the thumbnails of 1 cameras are left out: a project folder does not store them\n"
              "Warning: the stored images of 2 cameras are left out: a project folder does not store them\n");
    frame->loadedThumbnails()->setThumbnail(3, ImageBlob{});
    EXPECT_TRUE(frame->loadedThumbnails()->cameraKeys().empty());
    frame->removeAssets(Images::kTypeIndex, {frame->loadedImages()->key()});
    EXPECT_TRUE(writer.save(workspace, folder / "t.obz", ProgressCallback()));
}

TEST_F(OlderCameras, OrientationsOfTheOldestDocuments)
{
    // P = K [R | -R C] with a rotation about z and y, decomposed back.
    const double a = 0.3, b = -0.2;
    const matrix3x3<double> rz = matrix3x3<double>::fromRows({std::cos(a), -std::sin(a), 0}, {std::sin(a), std::cos(a), 0}, {0, 0, 1});
    const matrix3x3<double> ry = matrix3x3<double>::fromRows({std::cos(b), 0, std::sin(b)}, {0, 1, 0}, {-std::sin(b), 0, std::cos(b)});
    const matrix3x3<double> r = rz * ry;
    const matrix3x3<double> k = matrix3x3<double>::fromRows({1005, 2, 323}, {0, 1000, 236}, {0, 0, 1});
    const vector3<double> centre{1, -2, 3};
    const matrix3x3<double> kr = k * r;
    const vector3<double> p4 = kr * vector3<double>{-centre.x, -centre.y, -centre.z};
    std::string p;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) p += " " + formatDouble17(j < 3 ? kr(i, j) : (i == 0 ? p4.x : i == 1 ? p4.y : p4.z));
    const std::string doc = "<document><photo id='0'><resolution width='640' height='480'/></photo>"
                            "<photo id='1'><resolution width='640' height='480'/></photo>"
                            "<camera photo_id='0'><P>" + p + "</P><K>0.1 0.2 0.003 0.004</K></camera>"
                            "<camera photo='1'><R>0 1 0 -1 0 0 0 0 1</R><t>1 2 3</t></camera></document>";
    const auto workspace = load(doc);
    const auto chunk = workspace->loadedChunks().front();
    const auto sensor = chunk->camera(0)->sensor();
    ASSERT_TRUE(sensor);
    EXPECT_EQ(chunk->camera(1)->sensor(), sensor); // equal descriptions share a sensor
    const auto t0 = chunk->camera(1)->storedTransform(); // the later element's calibration stays
    const Calibration c = *sensor->adjustedCalibration();
    EXPECT_EQ(c.k1, 0);
    // R and t: rotation transpose(R), translation -transpose(R) t.
    EXPECT_NEAR(t0.m[1], -1, 1e-12);
    EXPECT_NEAR(t0.m[3], 2, 1e-12);
    EXPECT_NEAR(t0.m[7], -1, 1e-12);
    EXPECT_NEAR(t0.m[11], -3, 1e-12);

    const auto first = load("<document><photo id='0'><resolution width='640' height='480'/></photo>"
                            "<camera photo_id='0'><P>" + p + "</P><K>0.1 0.2 0.003 0.004</K></camera></document>");
    const auto c0 = first->loadedChunks().front()->camera(0);
    const Calibration d = *c0->sensor()->adjustedCalibration();
    EXPECT_NEAR(d.f, 1000, 1e-6);
    EXPECT_NEAR(d.b1, 5, 1e-6);
    EXPECT_NEAR(d.b2, 2, 1e-6);
    EXPECT_NEAR(d.cx, 3, 1e-6);
    EXPECT_NEAR(d.cy, -4, 1e-6);
    EXPECT_EQ(d.k1, 0.1);
    EXPECT_EQ(d.p1, 0.004);
    EXPECT_EQ(d.p2, 0.003);
    const auto pose = c0->storedTransform();
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(pose.m[4 * i + j], r(j, i), 1e-9) << i << j;
    }
    EXPECT_NEAR(pose.m[3], 1, 1e-9);
    EXPECT_NEAR(pose.m[7], -2, 1e-9);
    EXPECT_NEAR(pose.m[11], 3, 1e-9);

    const auto bare = load("<document><photo id='0'><resolution width='64' height='48'/></photo><camera photo='0'/></document>");
    const auto c2 = bare->loadedChunks().front()->camera(0);
    EXPECT_TRUE(c2->isTransformSet());
    EXPECT_EQ(c2->storedTransform(), matrix4x4<double>());
    EXPECT_EQ(c2->sensor()->adjustedCalibration()->width, 64u);
    EXPECT_EQ(loadError("<document><camera photo='3'/></document>"), "Invalid camera.photo_id: 3");
    EXPECT_EQ(loadError("<document><camera/></document>"), "Missing camera id");
}

TEST_F(OlderCameras, MarkersWithGroupsProjectionsAndReferences)
{
    const auto workspace = load(R"(<document version="1.0.0"><chunk>
        <cameras><camera id="4"><frames><frame/></frames></camera><camera id="7"><frames><frame/></frames></camera></cameras>
        <markers next_id="20"><group id="1" label="G"><marker id="10" label="a"/><marker label="b" type="fiducial">
            <reference x="1" y="2" z="3"/></marker></group>
          <marker id="12" label="c"><location camera_id="4" photo_id="7" x="5" y="6" pinned="true"/>
            <reference x="1" y="2" z="3"/><meta><property name="k" value="v"/></meta></marker></markers>
        </chunk></document>)");
    const auto chunk = workspace->loadedChunks().front();
    const auto a = chunk->marker(10);
    ASSERT_TRUE(a && a->group());
    EXPECT_EQ(a->group()->label(), "G");
    const auto markers = chunk->markers(0);
    ASSERT_EQ(markers.size(), 3u);
    EXPECT_EQ(markers[1]->label(), "b");
    EXPECT_EQ(markers[1]->reference().location, (vector3<double>{1, -2, 3}));
    const auto c = chunk->marker(12);
    EXPECT_EQ(c->reference().location, (vector3<double>{1, 2, 3}));
    EXPECT_EQ(c->meta().get("k"), "v");
    EXPECT_FALSE(c->group());
    const auto projection = chunk->frames().front()->marker(12)->projection({Camera::kTypeIndex, 7});
    EXPECT_EQ(projection.x, 5);
    EXPECT_TRUE(projection.pinned);
    EXPECT_TRUE(projection.valid);

    const auto framed = load(R"(<document version="1.2.0"><chunks><chunk id="0">
        <cameras><camera id="3"/></cameras><markers><marker id="8"/></markers>
        <frames><frame id="0"><markers><marker marker_id="8"><location camera_id="3" x="1" y="2" valid="false"/>
          <location dense_cloud_id="2" x="3"/><position_covariance>1 0 0 0 1 0 0 0 1</position_covariance>
          </marker></markers></frame></frames></chunk></chunks></document>)");
    const auto marker = framed->loadedChunks().front()->frame(0)->marker(8);
    EXPECT_FALSE(marker->projection({Camera::kTypeIndex, 3}).valid);
    EXPECT_EQ(marker->projection({22, 2}).x, 3);
    EXPECT_EQ(marker->positionCovariance(), matrix3x3<double>::identity());

    struct Case {
        const char* body;
        const char* error;
    };
    for (const Case c : {
             Case{"<markers><marker sensor_id='2'/></markers>", "Invalid marker.sensor_id: 2"},
             Case{"<markers><group/></markers>", "Missing marker group id"},
             Case{"<markers><marker><location x='1'/></marker></markers>", "Missing camera id"},
             Case{"<markers><marker><location camera_id='5'/></marker></markers>", "Invalid marker.location.camera_id: 5"},
             Case{"<cameras><camera id='5'/></cameras><markers><marker><location camera_id='5' frame='4000000000'/>"
                  "</marker></markers>",
                  "Invalid marker.location.frame: 4000000000"},
             Case{"<frames><frame id='0'><markers><marker/></markers></frame></frames>", "Missing marker id"},
             Case{"<frames><frame id='0'><markers><marker marker_id='3'/></markers></frame></frames>",
                  "Invalid marker.marker_id: 3"},
             Case{"<markers><marker id='3'/></markers><frames><frame id='0'><markers><marker marker_id='3'>"
                  "<location camera_id='9'/></marker></markers></frame></frames>",
                  "Invalid location.camera_id: 9"},
         }) {
        EXPECT_EQ(loadError(std::string("<document version='1.2.0'><chunks><chunk id='0'>") + c.body +
                            "</chunk></chunks></document>"),
                  c.error)
            << c.body;
    }
}

} // namespace
} // namespace omb
