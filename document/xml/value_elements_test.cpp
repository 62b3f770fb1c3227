#include "document/xml/value_elements.h"

#include <gtest/gtest.h>

#include "base/xml/xml_io.h"
#include "document/chunk.h"
#include "document/xml/chunk_settings_elements.h"

namespace omb {
namespace {

XmlElementPtr written(const std::function<void(XmlElement&)>& write)
{
    auto root = XmlElement::create("root");
    write(*root);
    // Through text, as a document is stored.
    return parseXml(writeXml(*root));
}

TEST(ValueElements, TextureTypeTexts)
{
    struct Case {
        int code;
        const char* text;
    };
    for (const Case c : {Case{0, "diffuse"}, Case{1, "normals"}, Case{2, "occlusion"}, Case{3, "delighting/shadow"},
                         Case{4, "delighting/material"}, Case{5, "displacement"}, Case{6, ""}, Case{-1, ""}}) {
        EXPECT_EQ(textureTypeToString(static_cast<Model::TextureType>(c.code)), c.text);
        Model::TextureType type = Model::TextureType(7);
        EXPECT_EQ(textureTypeFromName(c.text, type), *c.text != 0);
        if (*c.text) {
            EXPECT_EQ(type, c.code);
        }
    }
    Model::TextureType type = Model::NormalMap;
    EXPECT_FALSE(textureTypeFromName("Diffuse", type));
    EXPECT_EQ(type, Model::NormalMap);
}

TEST(ValueElements, ColorTransformRoundTripsAndReadsItsForms)
{
    ColorTransform t;
    t.formulas = {"B1-B2", "", "B3"};
    t.enabled = false;
    t.levelMin = -0.5;
    t.levelMax = 2.25;
    t.interpolate = false;
    t.formulaIndex = 2;
    t.colorRamp = {{0.0f, {1, 2, 3}}, {0.5f, {250, 128, 7}}};
    const auto doc = written([&](XmlElement& r) { writeColorTransform(r, t); });
    const XmlElement* e = doc->findChild("color_transform");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->findChild("formula")->text(), "B1-B2; ; B3");
    EXPECT_EQ(e->findChild("color_ramp")->child(1)->attribute("color", std::string()), "#fa8007");
    EXPECT_EQ(*readColorTransform(*e), t);

    // False colour is written without the ramp; reading gives the new ramp.
    ColorTransform f;
    f.falseColor = true;
    f.channelRed = 3;
    f.channelBlue = 1;
    f.colorRamp.clear();
    const auto fdoc = written([&](XmlElement& r) { writeColorTransform(r, f); });
    EXPECT_EQ(fdoc->findChild("color_transform")->findChild("color_ramp"), nullptr);
    const auto fback = readColorTransform(*fdoc->findChild("color_transform"));
    EXPECT_TRUE(fback->falseColor);
    EXPECT_EQ(fback->channelRed, 3u);
    EXPECT_EQ(fback->channelBlue, 1u);
    EXPECT_EQ(fback->colorRamp, Palette::preset(Spectrum));
    EXPECT_EQ(fback->formulas, std::vector<std::string>{""});

    struct Case {
        const char* xml;
        std::vector<std::string> formulas;
        size_t rampSize;
        bool falseColor;
    };
    for (const Case& c : std::vector<Case>{
             {"<color_transform/>", {}, 5, false},
             {"<color_transform><formula>a; b</formula></color_transform>", {"a", "b"}, 5, false},
             {"<color_transform><color_ramp/></color_transform>", {}, 0, false},
             {"<color_transform><color_ramp><entry value='1' color='#80ff0000'/><x/></color_ramp>"
              "<false_color/></color_transform>",
              {},
              1,
              true},
         }) {
        const auto ct = readColorTransform(*parseXml(c.xml));
        EXPECT_EQ(ct->formulas, c.formulas) << c.xml;
        EXPECT_EQ(ct->colorRamp.size(), c.rampSize) << c.xml;
        EXPECT_EQ(ct->falseColor, c.falseColor) << c.xml;
        EXPECT_TRUE(ct->enabled);
        if (c.rampSize == 1) {
            EXPECT_EQ(ct->colorRamp[0].color, (vector3<unsigned char>{255, 0, 0})); // alpha ignored
        }
    }
}

TEST(ValueElements, Palettes)
{
    bool absolute = true;
    EXPECT_TRUE(readPalette(nullptr, absolute).empty());
    EXPECT_TRUE(absolute);
    auto root = XmlElement::create("root");
    EXPECT_EQ(writePalette(root.get(), Palette(), true), nullptr);
    EXPECT_EQ(writePalette(nullptr, Palette::preset(Terrain), true), nullptr);
    const Palette terrain = Palette::preset(Terrain);
    const auto doc = written([&](XmlElement& r) { writePalette(&r, terrain, true); });
    const XmlElement* p = doc->findChild("palette");
    EXPECT_EQ(p->attribute("absolute_values", std::string()), "true");
    absolute = false;
    EXPECT_EQ(readPalette(p, absolute), terrain);
    EXPECT_TRUE(absolute);
    const auto bad = parseXml("<palette><entry value='x' color='red'/></palette>");
    const Palette back = readPalette(bad.get(), absolute);
    EXPECT_FALSE(absolute);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].color, (vector3<unsigned char>{0, 0, 0}));
}

TEST(ValueElements, Projections)
{
    OrthoProjection cylinder;
    cylinder.surface = OrthoProjection::Cylinder;
    cylinder.radius = 2.5;
    OrthoProjection sphere(CoordinateSystem::fromCode(4326), matrix4x4<double>::identity());
    sphere.surface = OrthoProjection::Sphere;
    sphere.interior = true;
    matrix4x4<double> m = matrix4x4<double>::identity();
    m.m[3] = 10;
    sphere.setTransform(m);

    const auto c = written([&](XmlElement& r) { writeProjection(r, cylinder); });
    const XmlElement* ce = c->findChild("projection");
    EXPECT_EQ(ce->findChild("surface")->text(), "cylinder");
    EXPECT_EQ(ce->findChild("interior"), nullptr);
    EXPECT_EQ(ce->findChild("crs"), nullptr);
    OrthoProjection cback;
    readProjection(*ce, cback);
    EXPECT_EQ(cback, cylinder);

    const auto s = written([&](XmlElement& r) { writeProjection(r, sphere); });
    const XmlElement* se = s->findChild("projection");
    EXPECT_EQ(se->findChild("interior")->text(), "true");
    OrthoProjection sback;
    readProjection(*se, sback);
    EXPECT_EQ(sback, sphere);
    EXPECT_EQ(sback.inverseTransform().m[3], -10);
    EXPECT_FALSE(sback.isIdentity());

    OrthoProjection other;
    readProjection(*parseXml("<projection><surface>cone</surface><transform>2 0 0 5</transform></projection>"), other);
    EXPECT_EQ(other.surface, OrthoProjection::Plane);
    const double expected[16] = {2, 0, 0, 5};
    EXPECT_TRUE(std::equal(expected, expected + 16, other.transform().m));
    EXPECT_TRUE(other.hasTransform());
}

TEST(ValueElements, ChunkSettingsCarryTheColorTransform)
{
    auto chunk = makeChunk();
    auto parent = XmlElement::create("chunk");
    EXPECT_EQ(writeChunkSettingsElement(*parent, *chunk, {2, 3, 0})->findChild("color_transform"), nullptr);
    auto t = std::make_shared<ColorTransform>();
    t->formulas = {"(B1-B2)/(B1+B2)"};
    t->levelMin = -1;
    chunk->setColorTransform(t);
    auto p2 = XmlElement::create("chunk");
    const XmlElement* settings = writeChunkSettingsElement(*p2, *chunk, {2, 3, 0});
    auto other = makeChunk();
    readChunkSettingsElement(*settings, *other);
    ASSERT_NE(other->colorTransform(), nullptr);
    EXPECT_EQ(*other->colorTransform(), *t);
}

} // namespace
} // namespace omb
