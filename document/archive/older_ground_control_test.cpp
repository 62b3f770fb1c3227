#include <gtest/gtest.h>

#include "base/geom/rotation.h"
#include "base/xml/xml_io.h"
#include "crs/coordinate_system.h"
#include "document/camera_base.h"
#include "document/chunk.h"
#include "document/marker_base.h"
#include "document/sensor.h"
#include "document/testing/older_archive.h"

namespace omb {
namespace {

class OlderGroundControl : public testing::OlderArchiveTest {
protected:
    std::shared_ptr<Chunk> chunkOf(const std::string& body)
    {
        return load("<document version='1.0.0'><chunk>" + body + "</chunk></document>")->loadedChunks().front();
    }
};

const CoordinateSystem kLocal(std::string("LOCAL"));
const CoordinateSystem kWgs84(4326);
const CoordinateSystem kGeocentric(4978);

TEST_F(OlderGroundControl, CoordinateSystemElements)
{
    const std::string wkt = kWgs84.toWkt();
    ASSERT_FALSE(wkt.empty());
    struct Case {
        std::string element;
        bool read;
        CoordinateSystem crs;
    };
    const Case cases[] = {
        {"<crs>LOCAL<param name='epsg_crs_code' value='EPSG::4326'/></crs>", true, kLocal},
        {"<crs><param name='epsg_crs_code' value='EPSG::3857'/><param name='epsg_crs_code' value='EPSG::4326'/></crs>",
         true, kWgs84},
        {"<crs><param name='wkt_crs_code' value='" + wkt + "'/></crs>", true, kWgs84},
        // An authority text that does not read does not fall back to the WKT.
        {"<crs><param name='epsg_crs_code' value='bogus'/><param name='wkt_crs_code' value='" + wkt + "'/></crs>",
         false, CoordinateSystem()},
        {"<crs/>", false, CoordinateSystem()},
    };
    ProjectArchiveReader reader(Workspace::create());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        CoordinateSystem crs;
        EXPECT_EQ(reader.readOlderCrs(*parseXml(c.element), crs), c.read);
        if (c.read) {
            EXPECT_EQ(crs, c.crs);
        }
    }
}

TEST_F(OlderGroundControl, SystemAccuraciesAndReferenceRecords)
{
    EXPECT_EQ(chunkOf("<ground_control/>")->crsCopy2(), kLocal);

    const auto chunk = chunkOf(R"(<cameras><camera id="4"/><camera id="9"/><camera id="5"/></cameras>
        <markers><marker id="2"/></markers>
        <ground_control>
          <reference><param name="epsg_crs_code" value="EPSG::4326"/></reference>
          <record camera_id="4" photo_id="9" x="7" enabled="false"/>
          <record photo_id="9" yaw="10" pitch="20" roll="30" enabled="false"/>
          <record camera_id="5"/>
          <record camera_id="77" marker_id="2" x="1" y="2" z="3" enabled="0"/>
          <record scalebar_id="3" d="-1"/>
          <param name="accuracy_cameras" value="0.5"/>
          <param name="accuracy_tiepoints" value="2"/>
          <param name="ignored" value="1"/>
          <settings><property name="accuracy_markers" value="0.02"/><property name="accuracy_scalebars" value="0.3"/>
            <property name="accuracy_projections" value="0.7"/><property name="projectionWKT" value="LOCAL"/></settings>
        </ground_control>)");
    EXPECT_EQ(chunk->crsCopy2(), kWgs84);

    const CameraReference four = chunk->camera(4)->reference();
    EXPECT_EQ(four.location, (vector3<double>{7, 0, 0}));
    EXPECT_TRUE(four.locationSet);
    EXPECT_FALSE(four.enabled);
    EXPECT_FALSE(four.rotationSet);
    EXPECT_FALSE(four.rotationEnabled);
    const CameraReference nine = chunk->camera(9)->reference();
    EXPECT_FALSE(nine.locationSet);
    EXPECT_TRUE(nine.enabled);
    EXPECT_EQ(nine.rotation, (vector3<double>{10, 20, 30}));
    EXPECT_TRUE(nine.rotationSet);
    EXPECT_FALSE(nine.rotationEnabled);
    const CameraReference five = chunk->camera(5)->reference();
    EXPECT_FALSE(five.locationSet || five.rotationSet || five.rotationEnabled);
    EXPECT_TRUE(five.enabled);

    const MarkerReference marker = chunk->marker(2)->reference();
    EXPECT_EQ(marker.location, (vector3<double>{1, 2, 3}));
    EXPECT_TRUE(marker.locationSet);
    EXPECT_FALSE(marker.accuracySet);
    EXPECT_FALSE(marker.enabled);

    const ChunkAccuracy a = chunk->accuracy();
    EXPECT_EQ(a.cameraLocation, (vector3<double>{0.5, 0.5, 0.5}));
    EXPECT_EQ(a.tiePoints, 2);
    EXPECT_EQ(a.markerLocation, (vector3<double>{0.02, 0.02, 0.02}));
    EXPECT_EQ(a.scalebar, 0.3);
    EXPECT_EQ(a.markerProjection, 0.7);
}

TEST_F(OlderGroundControl, AntennaOffsetOfEverySensor)
{
    const auto chunk = chunkOf(R"(<cameras><camera id="0"/></cameras>
        <ground_control><camera x="0" y="0" z="0" yaw="0" pitch="0" roll="0"/></ground_control>)");
    ASSERT_FALSE(chunk->sensors(0).empty());
    matrix3x3<double> flip = matrix3x3<double>::identity();
    flip(1, 1) = flip(2, 2) = -1;
    for (const auto& sensor : chunk->sensors(0)) {
        const AntennaOffset antenna = sensor->antenna();
        EXPECT_EQ(antenna.location.reference, (vector3<double>{0, 0, 0}));
        EXPECT_TRUE(antenna.location.hasReference && antenna.location.fixed);
        const matrix3x3<double> rotation = yawPitchRollToRotation(antenna.rotation.reference);
        for (int i = 0; i < 9; ++i) EXPECT_NEAR(rotation.m[i], flip.m[i], 1e-12) << i;
        EXPECT_TRUE(antenna.rotation.hasReference && antenna.rotation.fixed);
    }

    // A lever arm along x seen from a camera turned by a yaw of 90 degrees.
    const auto turned = chunkOf(R"(<cameras><camera id="0"/></cameras>
        <ground_control><camera x="1" yaw="90"/></ground_control>)");
    const matrix3x3<double> r = yawPitchRollToRotation({90, 0, 0});
    const vector3<double> expected = -(flip * r.transposed() * vector3<double>{1, 0, 0});
    const vector3<double> location = turned->sensors(0).front()->antenna().location.reference;
    EXPECT_NEAR(location.x, expected.x, 1e-12);
    EXPECT_NEAR(location.y, expected.y, 1e-12);
    EXPECT_NEAR(location.z, expected.z, 1e-12);
}

TEST_F(OlderGroundControl, TransformAndReferenceOfTheCoordinatesForm)
{
    const auto geocentric = chunkOf("<transform coordinates='geocentric'><T>2 0 0 1 0 2 0 2 0 0 2 3 0 0 0 1</T></transform>");
    EXPECT_EQ(geocentric->crsCopy2(), kWgs84);
    EXPECT_EQ(geocentric->crs(), kGeocentric);
    const ChunkTransform t = geocentric->transform();
    EXPECT_TRUE(t.isComplete());
    EXPECT_EQ(t.scale, 2);
    EXPECT_EQ(t.translation, (vector3<double>{1, 2, 3}));

    EXPECT_EQ(chunkOf("<reference coordinates='geocentric'><crs><param name='epsg_crs_code' value='x'/></crs></reference>")
                  ->crsCopy2(),
              kLocal);
    EXPECT_EQ(chunkOf("<reference><crs>EPSG::4978</crs></reference>")->crsCopy2(), kGeocentric);
    EXPECT_EQ(chunkOf("<reference>EPSG::4978</reference>")->crsCopy2(), kGeocentric);
}

} // namespace
} // namespace omb
