#include "document/xml/viewpoint_track_element.h"

#include <gtest/gtest.h>

#include "base/xml/xml_io.h"

namespace omb {
namespace {

TEST(ViewpointTrackElement, DefaultsRoundTripAndUnreadableNumbers)
{
    const ViewpointTrack defaults = readViewpointTrack(nullptr);
    EXPECT_EQ(defaults.duration, 30.0);
    EXPECT_EQ(defaults.fieldOfView, 30.0);
    auto root = XmlElement::create("track");
    writeViewpointTrack(root.get(), defaults);
    std::vector<std::string> names;
    for (const XmlElement* c : root->children()) names.push_back(c->name());
    EXPECT_EQ(names, (std::vector<std::string>{"duration", "field_of_view"}));
    EXPECT_EQ(writeViewpointTrack(nullptr, defaults), nullptr);

    ViewpointTrack track;
    track.label = "fly-over";
    track.duration = 12.5;
    track.loop = true;
    Viewpoint v;
    v.location = {1, 2, 3.25};
    v.rotation = {0, 0, 0.5, 1};
    v.speed = 2;
    v.meta.set("k", "v");
    track.viewpoints = {v, Viewpoint()};
    auto written = XmlElement::create("track");
    writeViewpointTrack(written.get(), track);
    const ViewpointTrack back = readViewpointTrack(parseXml(writeXml(*written)).get());
    EXPECT_EQ(back.label, "fly-over");
    EXPECT_EQ(back.duration, 12.5);
    EXPECT_TRUE(back.loop);
    ASSERT_EQ(back.viewpoints.size(), 2u);
    EXPECT_EQ(back.viewpoints[0].location, v.location);
    EXPECT_EQ(back.viewpoints[0].rotation, v.rotation);
    EXPECT_EQ(back.viewpoints[0].speed, 2);
    MetaData meta = back.viewpoints[0].meta;
    EXPECT_EQ(meta.get("k"), "v");

    // Viewpoints of several lists accumulate; a speed absent reads as 1, an unreadable location fails nothing.
    const ViewpointTrack odd = readViewpointTrack(
        parseXml("<track><viewpoints><viewpoint location='x'/></viewpoints><viewpoints><viewpoint/></viewpoints>"
                 "</track>")
            .get());
    ASSERT_EQ(odd.viewpoints.size(), 2u);
    EXPECT_EQ(odd.viewpoints[0].speed, 1.0);
}

} // namespace
} // namespace omb
