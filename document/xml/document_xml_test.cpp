#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/io/zip_reader.h"
#include "base/io/zip_writer.h"
#include "base/xml/xml_io.h"
#include "crs/coordinate_system.h"
#include "document/asset_base.h"
#include "document/camera_base.h"
#include "document/chunk.h"
#include "document/frame.h"
#include "document/xml/archived_asset.h"
#include "document/sensor.h"
#include "document/testing/temp_folder.h"
#include "document/workspace/workspace.h"
#include "document/xml/document_archives.h"
#include "document/xml/document_element.h"
#include "document/xml/chunk_element.h"
#include "document/xml/chunk_settings_elements.h"
#include "document/xml/document_context.h"
#include "document/xml/elements.h"

namespace omb {
namespace {

TEST(DocumentVersion, GateAgainstTheMaximum)
{
    const DocumentVersion max{1, 6, 0};
    for (const char* ok : {"1.6.0", "1.6", "1.5.9", "", "abc"})
        EXPECT_NO_THROW(checkProjectVersion(DocumentVersion::parse(ok), max)) << ok;
    struct Case {
        const char* version;
        const char* shown;
    };
    for (const Case c : {Case{"1.6.1", "1.6.1"}, Case{"1.7", "1.7"}, Case{"2.0.0", "2.0.0"}, Case{"1.6.0.0", "1.6.0"},
                         Case{"1.10.0", "1.10.0"}}) {
        ::testing::internal::CaptureStdout();
        try {
            checkProjectVersion(DocumentVersion::parse(c.version), max);
            FAIL() << c.version;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Unsupported project version");
        }
        EXPECT_EQ(::testing::internal::GetCapturedStdout(),
                  std::string("Software version ") + c.shown + " or later is required to open this file.\n");
    }
    ::testing::internal::CaptureStdout();
    EXPECT_THROW(checkDocumentVersion(DocumentVersion::parse("2.3.2.1")), std::runtime_error);
    ::testing::internal::GetCapturedStdout();
    EXPECT_NO_THROW(checkDocumentVersion(DocumentVersion::parse("2.3.2")));
    EXPECT_EQ(DocumentVersion::parse("").text(), "");
    EXPECT_EQ(DocumentVersion::parse("2.2").text(), "2.2");
    // What the writers stamp must open again, whatever the start-up limit.
    const DocumentVersion initial = supportedDocumentVersion();
    setSupportedDocumentVersion({1, 6, 0});
    EXPECT_EQ(supportedDocumentVersion(), kHighestWrittenDocumentVersion);
    EXPECT_NO_THROW(checkProjectVersion(std::string("2.3.0")));
    setSupportedDocumentVersion(initial);
}

TEST(DocumentWriteContext, RequiredVersionOnlyGrows)
{
    DocumentWriteContext c;
    EXPECT_TRUE(c.includes(99));
    c.requireVersion({});
    EXPECT_FALSE(c.requiredVersion.isValid());
    c.requireVersion({1, 2, 0});
    c.requireVersion({1, 1, 0});
    EXPECT_EQ(c.requiredVersion, (DocumentVersion{1, 2, 0}));
    c.requireVersion({2, 2, 0, 1});
    EXPECT_EQ(c.requiredVersion.text(), "2.2.0");
    c.sections = {DocumentSection::Cameras, DocumentSection::Sensors, DocumentSection::Components};
    EXPECT_FALSE(c.includes(DocumentSection::FrameList));
    c.setSections(c.sections);
    EXPECT_EQ(c.sections.size(), 3u);
}

TEST(DocumentElements, MetadataAndProperties)
{
    const auto meta = parseXml("<meta><property name=\"a\" value=\"1\"/><property name=\"a\" value=\"2\"/>"
                               "<property name=\"b\"/><meta name=\"c\" value=\"3\"/></meta>");
    MetaData m = readMetaData(meta.get());
    EXPECT_EQ(m.size(), 1u);
    EXPECT_EQ(m.get("a"), "2");

    auto root = XmlElement::create("root");
    MetaData written;
    written.set("b", "1");
    written.set("A", "2");
    written.set("a", "");
    writeMetaData(root.get(), written);
    const std::string xml = writeXml(*root);
    EXPECT_LT(xml.find("\"A\""), xml.find("\"a\""));
    EXPECT_LT(xml.find("\"a\""), xml.find("\"b\""));
    EXPECT_FALSE(readMetaData(root->findChild("meta")).contains("a"));
    EXPECT_EQ(writeMetaData(root.get(), MetaData()), nullptr);

    auto p = XmlElement::create("p");
    writePropertyNode(*p, "x", 0.1);
    writePropertyNode(*p, "y", true);
    writeMetaValue(*p, "z", 0.1f);
    EXPECT_EQ(p->child(0)->attribute("value", std::string()), "0.10000000000000001");
    EXPECT_EQ(p->child(0)->attributes().front().name, "name");
    EXPECT_EQ(p->child(1)->attribute("value", std::string()), "true");
    EXPECT_EQ(p->child(2)->attribute("value", std::string()), "0.100000001");
}

TEST(DocumentElements, RegionsAndTransforms)
{
    ChunkRegion region;
    region.rotation = matrix3x3<double>::fromRows({0, -1, 0}, {1, 0, 0}, {0, 0, 1});
    region.centre = {1, 2, 3};
    region.size = {4, 5, 6};
    auto root = XmlElement::create("r");
    writeRegion(root.get(), region);
    EXPECT_EQ(root->findChild("region")->findChild("R")->text(), "0 1 0 -1 0 0 0 0 1");
    const ChunkRegion back = readRegion(root->findChild("region"));
    EXPECT_EQ(back.rotation, region.rotation);
    EXPECT_EQ(back.centre, region.centre);

    ChunkRegion scaled;
    scaled.rotation = matrix3x3<double>::fromRows({2, 0, 0}, {0, 2, 0}, {0, 0, 2});
    auto r2 = XmlElement::create("r");
    writeRegion(r2.get(), scaled);
    EXPECT_EQ(r2->findChild("region")->findChild("R")->text(), "1 0 0 0 1 0 0 0 1");

    const auto fifteen = parseXml("<transform>1 2 3 4 5 6 7 8 9 10 11 12 13 14 15</transform>");
    EXPECT_EQ(readTransformMatrix(*fifteen), matrix4x4<double>());

    const auto onlyScale = parseXml("<transform><scale>2</scale></transform>");
    EXPECT_TRUE(readChunkTransform(onlyScale.get()).scaleLocked);
    const auto twoParts = parseXml("<transform><rotation>1 0 0 0 1 0 0 0 1</rotation><translation>1 2 3</translation></transform>");
    const ChunkTransform t = readChunkTransform(twoParts.get());
    EXPECT_FALSE(t.rotationLocked);
    EXPECT_FALSE(t.translationLocked);
    const auto shortRotation = parseXml("<transform><rotation>1 0 0 0 1 0 0 0</rotation><scale>2</scale></transform>");
    EXPECT_EQ(readChunkTransform(shortRotation.get()), ChunkTransform());
    const auto matrix = parseXml("<transform><matrix>2 0 0 0 0 2 0 0 0 0 2 0 0 0 0 1</matrix></transform>");
    EXPECT_DOUBLE_EQ(readChunkTransform(matrix.get()).scale, 2);
}

TEST(DocumentElements, CompactTriplesAndAccuracies)
{
    struct Case {
        const char* text;
        vector3<double> expected;
    };
    for (const Case c : {Case{"1/2/", {1, 2, 2}}, Case{"1//3", {1, 1, 3}}, Case{"5", {5, 5, 5}}}) {
        vector3<double> v{9, 9, 9};
        EXPECT_TRUE(parseCompactTriple(c.text, v));
        EXPECT_EQ(v, c.expected) << c.text;
    }
    vector3<double> unchanged{9, 9, 9};
    EXPECT_FALSE(parseCompactTriple("1/2", unchanged));
    EXPECT_EQ(unchanged, (vector3<double>{9, 9, 9}));
    EXPECT_EQ(formatCompactTriple({1, 2, 2}), "1/2/");
    EXPECT_EQ(formatCompactTriple({1, 1, 3}), "1//3");

    auto chunk = makeChunk();
    ChunkAccuracy a;
    a.cameraLocation = {3, 3, 5};
    chunk->setAccuracy(a);
    auto parent = XmlElement::create("chunk");
    XmlElement* settings = writeChunkSettingsElement(*parent, *chunk, {1, 3, 9});
    const std::string xml = writeXml(*settings);
    EXPECT_NE(xml.find("accuracy_cameras_xy"), std::string::npos);
    auto other = makeChunk();
    chunk->setPrimaryChannel(2);
    auto p2 = XmlElement::create("chunk");
    EXPECT_NE(writeXml(*writeChunkSettingsElement(*p2, *chunk, {1, 3, 9})).find("master_channel"), std::string::npos);
    auto p3 = XmlElement::create("chunk");
    XmlElement* s3 = writeChunkSettingsElement(*p3, *chunk, {1, 4, 0});
    EXPECT_NE(writeXml(*s3).find("primary_channel"), std::string::npos);
    readChunkSettingsElement(*s3, *other);
    EXPECT_EQ(other->accuracy(), chunk->accuracy());
    EXPECT_EQ(other->primaryChannel(), 2);
}

TEST(DocumentElements, NumberLists)
{
    double v[4] = {9, 9, 9, 9};
    EXPECT_TRUE(parseDoubles(formatDoubles(std::array<double, 4>{1.5, NAN, -INFINITY, 0.1}.data(), 4), v, 4));
    EXPECT_EQ(v[0], 1.5);
    EXPECT_TRUE(std::isnan(v[1]));
    EXPECT_EQ(v[2], -INFINITY);
    EXPECT_EQ(v[3], 0.1);
    double w[3] = {9, 9, 9};
    EXPECT_FALSE(parseDoubles(" 1 +2x 3", w, 3));
    EXPECT_EQ(w[1], 2);
    EXPECT_EQ(w[2], 9);
    EXPECT_FALSE(parseDoubles("1 1e999 2", w, 3));
    EXPECT_EQ(parseDoubleList("\t4 5\n6 seven 8"), (std::vector<double>{4, 5, 6}));
    EXPECT_TRUE(parseDoubleList("").empty());
    std::vector<int32_t> ints{7};
    parseIntList("1 -2 x 3", ints);
    EXPECT_EQ(ints, (std::vector<int32_t>{7, 1, -2}));
    EXPECT_EQ(formatIntList({1, -2}), "1 -2");
    EXPECT_EQ(withoutAlphaBands({"R", "ALPHA", "alpha", "nir"}), (std::vector<std::string>{"R", "nir"}));
}

TEST(DocumentElements, PathsInsideTheProject)
{
    EXPECT_TRUE(isPathInside("/p/data/0/chunk.zip", "/p/data"));
    EXPECT_FALSE(isPathInside("/p/data/../victim/chunk.zip", "/p/data"));
    EXPECT_FALSE(isPathInside("/p/data", "/p/data"));
    EXPECT_FALSE(isPathInside("/p/database/x", "/p/data"));
    EXPECT_NO_THROW(requirePathInside("/anything", "", "x.path"));
    try {
        requirePathInside("/etc/passwd", "/p/data", "model.path");
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Invalid model.path: /etc/passwd");
    }
}

// The chunk's coordinate systems travel as WKT texts; the global system is
// written only when it is not the one the chunk's system implies.
TEST(ChunkSettings, CoordinateSystemsRoundTrip)
{
    const CoordinateSystem etrs(4258), wgsGeocentric(4978);
    ASSERT_TRUE(etrs.isDefined());
    ASSERT_TRUE(wgsGeocentric.isDefined());
    struct Case {
        CoordinateSystem global;
        bool globalWritten;
    };
    for (const Case& c : {Case{CoordinateSystem(), false}, Case{wgsGeocentric, true}}) {
        SCOPED_TRACE(c.globalWritten);
        auto chunk = makeChunk();
        chunk->setCrs(etrs, c.global.isDefined() ? c.global : defaultGlobalCrs(etrs));
        chunk->setCameraCrs(CoordinateSystem(4326));
        DocumentWriteContext context;
        auto element = XmlElement::create("chunk");
        writeChunkSettings(context, *element, *chunk);
        ASSERT_TRUE(element->findChild("reference"));
        EXPECT_EQ(element->findChild("global_crs") != nullptr, c.globalWritten);
        EXPECT_EQ(context.requiredVersion == (DocumentVersion{2, 2, 1}), c.globalWritten);
        EXPECT_TRUE(element->findChild("camera_reference"));
        EXPECT_FALSE(element->findChild("marker_reference"));

        auto back = makeChunk();
        readChunkSettings(context, *parseXml(writeXml(*element)), *back);
        EXPECT_EQ(back->crsCopy2(), etrs);
        EXPECT_EQ(back->crs(), chunk->crs());
        EXPECT_TRUE(back->hasCameraCrs());
        EXPECT_EQ(back->cameraReferenceCrs(), CoordinateSystem(4326));
        EXPECT_FALSE(back->hasMarkerCrs());
    }
    // A global system listed before its reference still belongs to it; an
    // unreadable reference changes nothing.
    auto chunk = makeChunk();
    DocumentWriteContext context;
    readChunkSettings(context,
                      *parseXml("<chunk><global_crs>" + wgsGeocentric.toWkt(true) +
                                "</global_crs><reference>EPSG:4258</reference></chunk>"),
                      *chunk);
    EXPECT_EQ(chunk->crsCopy2(), etrs);
    EXPECT_EQ(chunk->crs(), wgsGeocentric);
    auto untouched = makeChunk();
    const CoordinateSystem before = untouched->crsCopy2();
    readChunkSettings(context, *parseXml("<chunk><reference>not a system</reference><marker_reference/></chunk>"),
                      *untouched);
    EXPECT_EQ(untouched->crsCopy2(), before);
    EXPECT_FALSE(untouched->hasMarkerCrs());
}

// Documents of format 1.1.0 keep the antenna offset as the chunk's camera
// shift: written from the first sensor, read into every sensor.
TEST(ChunkSettings, CameraShiftOfFormat110)
{
    auto chunk = makeChunk();
    AntennaOffset antenna;
    antenna.location.reference = {0, 0, 0.1};
    antenna.location.hasReference = true;
    chunk->addSensor()->setAntenna(antenna);
    DocumentWriteContext context;
    context.setDocumentVersion({1, 1, 0});
    auto element = XmlElement::create("chunk");
    writeChunkSettings(context, *element, *chunk);
    const XmlElement* shift = element->findChild("settings")->findChild("camera_shift");
    ASSERT_TRUE(shift);
    EXPECT_NEAR(doubleAttribute(*shift, "x", 9), 0, 1e-12);
    EXPECT_NEAR(doubleAttribute(*shift, "y", 9), 0, 1e-12);
    EXPECT_NEAR(doubleAttribute(*shift, "z", 9), -0.1, 1e-12);

    auto back = makeChunk();
    back->addSensor();
    back->addSensor();
    readChunkSettings(context, *parseXml(writeXml(*element)), *back);
    for (const auto& sensor : back->sensors(0)) {
        const AntennaOffset read = sensor->antenna();
        EXPECT_NEAR(read.location.reference.z, 0.1, 1e-12);
        EXPECT_TRUE(read.location.hasReference && read.location.fixed);
        EXPECT_TRUE(read.rotation.hasReference && read.rotation.fixed);
    }
    // Current documents carry the offset in the sensors instead.
    auto current = XmlElement::create("chunk");
    DocumentWriteContext now;
    writeChunkSettings(now, *current, *chunk);
    EXPECT_FALSE(current->findChild("settings")->findChild("camera_shift"));
}

TEST(ChunkElement, SlaveSensorsRequireVersion140)
{
    auto chunk = makeChunk();
    auto master = chunk->addSensor();
    DocumentWriteContext plain;
    auto e1 = XmlElement::create("chunk");
    writeChunk(plain, e1.get(), chunk, "");
    EXPECT_EQ(plain.requiredVersion, (DocumentVersion{1, 2, 0}));
    chunk->addSensor()->setMaster(master);
    DocumentWriteContext rig;
    auto e2 = XmlElement::create("chunk");
    writeChunk(rig, e2.get(), chunk, "");
    EXPECT_EQ(rig.requiredVersion, (DocumentVersion{1, 4, 0}));
}

// Asset groups keep their coordinate systems; a list without "groups"
// leaves no group of its kind.
TEST(AssetList, GroupSystemsAndRemovedGroups)
{
    auto chunk = makeChunk();
    auto group = chunk->addAssetGroup(23, 4, nullptr);
    group->setCrs(CoordinateSystem(4258), CoordinateSystem(4978));
    chunk->addAsset(23, 0, nullptr)->setGroup(group);
    DocumentWriteContext context;
    auto element = XmlElement::create("chunk");
    ASSERT_TRUE(writeAssetList(context, *element, chunk, 23));
    EXPECT_EQ(context.requiredVersion, (DocumentVersion{2, 2, 1}));

    auto back = makeChunk();
    readAssetList(context, parseXml(writeXml(*element))->findChild("models"), back, 23);
    ASSERT_TRUE(back->assetGroup(23, 4));
    EXPECT_EQ(back->assetGroup(23, 4)->crs(), CoordinateSystem(4258));
    EXPECT_EQ(back->assetGroup(23, 4)->globalCrs(), CoordinateSystem(4978));
    EXPECT_EQ(back->asset(23, 0)->group(), back->assetGroup(23, 4));

    // A group key that names no group leaves the entry ungrouped.
    readAssetList(context, parseXml("<models next_id=\"1\"><model id=\"0\" group_id=\"9\"/></models>").get(), back,
                  23);
    EXPECT_FALSE(back->assetGroup(23, 4));
    ASSERT_TRUE(back->asset(23, 0));
    EXPECT_FALSE(back->asset(23, 0)->group());
}

// Everything of an entry that does not live in its archive comes back.
TEST(AssetList, EntryFieldsRoundTrip)
{
    auto chunk = makeChunk();
    matrix4x4<double> shifted = matrix4x4<double>::identity();
    shifted.m[3] = 2.5;
    auto placed = chunk->addAsset(23, 0, nullptr);
    placed->setTransform(shifted);
    placed->setCrs(CoordinateSystem(4258), CoordinateSystem(4978));
    placed->setReferenceCrs(CoordinateSystem(4326), defaultGlobalCrs(CoordinateSystem(4326)));
    placed->setReferenceTransform(shifted);
    placed->setColor({16, 32, 48, 255});
    ChunkRegion region;
    region.size = {1, 2, 3};
    placed->setRegion(region);
    placed->setBlockIndex({1, -2});
    placed->setBlockNode({7});
    AntennaOffset antenna;
    antenna.location.reference = {0, 0, 0.5};
    antenna.location.hasReference = true;
    placed->setAntenna(antenna);
    auto identity = chunk->addAsset(23, 1, nullptr);
    auto unplaced = chunk->addAsset(23, 2, nullptr);
    unplaced->clearTransform();

    DocumentWriteContext context;
    auto element = XmlElement::create("chunk");
    const XmlElement* list = writeAssetList(context, *element, chunk, 23);
    ASSERT_TRUE(list);
    EXPECT_EQ(context.requiredVersion, (DocumentVersion{2, 2, 1}));
    const auto entries = list->findChildren("model");
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0]->findChild("color")->text(), "#ff102030");
    EXPECT_FALSE(entries[1]->findChild("transform"));
    ASSERT_TRUE(entries[2]->findChild("transform"));
    EXPECT_EQ(entries[2]->findChild("transform")->text(), "");

    auto back = makeChunk();
    readAssetList(context, parseXml(writeXml(*element))->findChild("models"), back, 23);
    const auto a = back->asset(23, 0);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->transform(), shifted);
    EXPECT_EQ(a->crs(), CoordinateSystem(4258));
    EXPECT_EQ(a->globalCrs(), CoordinateSystem(4978));
    EXPECT_TRUE(a->hasReference());
    EXPECT_EQ(a->referenceCrs(), CoordinateSystem(4326));
    EXPECT_EQ(a->referenceTransform(), shifted);
    EXPECT_EQ(a->color(), (std::array<uint8_t, 4>{16, 32, 48, 255}));
    EXPECT_EQ(a->region().size, region.size);
    EXPECT_EQ(a->blockIndex(), (std::vector<int32_t>{1, -2}));
    EXPECT_EQ(a->blockNode(), (std::vector<int32_t>{7}));
    EXPECT_EQ(a->antenna(), antenna);
    EXPECT_TRUE(back->asset(23, 1)->hasTransform());
    EXPECT_EQ(back->asset(23, 1)->transform(), matrix4x4<double>::identity());
    EXPECT_FALSE(back->asset(23, 2)->hasTransform());

    // An empty transform takes the component link with it; a colour without
    // alpha is opaque.
    back->addComponent(5, nullptr);
    readAssetList(context,
                  parseXml("<models><model id=\"0\" component_id=\"5\"><transform/><color>#102030</color>"
                           "</model></models>")
                      .get(),
                  back, 23);
    EXPECT_FALSE(back->asset(23, 0)->component());
    EXPECT_FALSE(back->asset(23, 0)->hasTransform());
    EXPECT_EQ(back->asset(23, 0)->color(), (std::array<uint8_t, 4>{16, 32, 48, 255}));
    EXPECT_FALSE(back->asset(23, 1));
}

// Asset path elements of a frame document become asset objects of the
// frame; what they name is resolved against the frame archive.
TEST(FrameElement, AssetPaths)
{
    auto chunk = makeChunk();
    auto frame = chunk->addFrame();
    DocumentWriteContext context;
    const std::string base = "/p/data/0/0/frame.zip";
    readFrame(context,
              parseXml("<frame><model path=\"model/model.zip\"/><dense_cloud id=\"3\" path=\"\"/>"
                       "<contours path=\"shapes/contours.zip\"/><other path=\"x.zip\"/></frame>")
                  .get(),
              frame, base);
    ASSERT_TRUE(frame->asset(23, 0));
    EXPECT_EQ(frame->asset(23, 0)->storagePath(), "/p/data/0/0/model/model.zip");
    EXPECT_TRUE(chunk->asset(23, 0)); // the chunk's record is made for it
    EXPECT_FALSE(frame->asset(22, 3));
    EXPECT_FALSE(chunk->asset(22, 3));
    const auto shapes = std::dynamic_pointer_cast<ArchivedAsset>(frame->asset(19));
    ASSERT_TRUE(shapes);
    EXPECT_EQ(shapes->storagePath(), "");
    EXPECT_EQ(shapes->secondPath(), "/p/data/0/0/shapes/contours.zip");

    struct Case {
        std::set<int> sections;
        std::string base;
        const char* expected;
    };
    for (const Case& c : {Case{{}, base, "model(0,model/model.zip)shapes(,)"}, Case{{}, "", "model(0,)shapes(,)"},
                          Case{{DocumentSection::Models}, base, "model(0,model/model.zip)"}}) {
        SCOPED_TRACE(c.expected);
        DocumentWriteContext write;
        write.setSections(c.sections);
        auto root = XmlElement::create("frame");
        writeFrame(write, root.get(), frame, c.base);
        // Element names with their "id" and "path" (a frame keeps a
        // thumbnails asset of its own).
        std::string children;
        for (const XmlElement* child : root->children()) {
            if (child->name() == "thumbnails") continue;
            children += child->name() + "(" + child->attribute("id", std::string()) + "," +
                        child->attribute("path", std::string()) + ")";
        }
        EXPECT_EQ(children, c.expected);
        EXPECT_EQ(write.requiredVersion, (DocumentVersion{1, 2, 0}));
    }
}

// The frames list merges into the chunk's frames: listed frames keep their
// objects, unlisted ones go, and a listed path leaves the frame to be read
// from its archive.
TEST(FramesList, MergesIntoTheChunk)
{
    testing::TempFolder folder;
    auto chunk = makeChunk();
    const auto f0 = chunk->addFrame(0, nullptr);
    chunk->addFrame(1, nullptr);
    const auto f2 = chunk->addFrame(2, nullptr);
    chunk->setPath(folder / "0/chunk.zip");
    DocumentWriteContext context;
    context.dataFolder = folder.path().string();
    const auto read = readFrames(context,
                                 parseXml("<frames next_id=\"7\"><frame id=\"0\"/><Frame id=\"1\"/>"
                                          "<frame id=\"2\" path=\"2/frame.zip\"/></frames>")
                                     .get(),
                                 chunk);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(chunk->frameKeys(), (std::set<int>{0, 2}));
    EXPECT_EQ(chunk->frame(0), f0);
    EXPECT_EQ(chunk->frame(2), f2);
    EXPECT_EQ(chunk->nextFrameKey(), 7);
    EXPECT_EQ(f2->path(), folder / "0/2/frame.zip");
    EXPECT_FALSE(f2->isLoaded());
    EXPECT_FALSE(f2->isModified());
    EXPECT_TRUE(f0->isLoaded());

    // Without a base path (a cameras export) the frames carry only their keys.
    auto element = XmlElement::create("chunk");
    DocumentWriteContext listOnly;
    listOnly.setSections({DocumentSection::FrameList});
    writeFrames(listOnly, *element, chunk, "");
    const auto written = element->findChild("frames")->findChildren("frame");
    ASSERT_EQ(written.size(), 2u);
    EXPECT_FALSE(written[1]->hasAttribute("path"));
    try {
        readFrames(context, parseXml("<frames><frame path=\"0/frame.zip\"/></frames>").get(), chunk);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Missing frame id");
    }
    // A chunk without frames writes no list.
    auto empty = makeChunk();
    auto none = XmlElement::create("chunk");
    EXPECT_EQ(writeFrames(listOnly, *none, empty, ""), nullptr);
}

// The chunk list merges into the workspace; chunk archives are read later
// from the paths it names.
TEST(DocumentElement, ChunkListMergesIntoTheWorkspace)
{
    testing::TempFolder folder;
    auto workspace = Workspace::create();
    const auto kept = workspace->addChunk();
    workspace->addChunk();
    std::filesystem::create_directories(folder / "p.files/0");
    writeDocArchive(folder / "p.files/0/chunk.zip", *parseXml("<chunk version=\"1.2.0\" label=\"Kept\"/>"));
    workspace->setDocumentPath(folder / "p.files/project.zip");
    DocumentWriteContext context;
    context.dataFolder = folder / "p.files";
    readDocument(context,
                 parseXml("<document><chunks next_id=\"5\"><chunk/><chunk id=\"" + std::to_string(kept->key()) +
                          "\" path=\"0/chunk.zip\"/></chunks></document>")
                     .get(),
                 workspace);
    ASSERT_EQ(workspace->chunkCount(), 2u);
    EXPECT_EQ(workspace->chunk(kept->key()), kept);
    EXPECT_EQ(kept->path(), folder / "p.files/0/chunk.zip");
    kept->load(ProgressCallback());
    EXPECT_EQ(kept->label(), "Kept");
    const auto added = workspace->chunks().back();
    EXPECT_EQ(added->key(), 5);
    EXPECT_EQ(added->label().rfind("Chunk ", 0), 0u) << added->label();

    // Nothing but the chunk list, and no active chunk without one.
    auto plain = Workspace::create();
    plain->addChunk();
    plain->setActiveKey(-1);
    plain->assignMeta(MetaData());
    DocumentWriteContext write;
    auto root = XmlElement::create("document");
    writeDocumentRoot(write, plain, *root, folder / "q.files/project.zip");
    EXPECT_EQ(root->attribute("version", std::string()), "1.2.0");
    ASSERT_EQ(root->childCount(), 1u);
    EXPECT_FALSE(root->findChild("chunks")->hasAttribute("active_id"));
}

// Keys that name nothing fail with a message naming the element and key.
TEST(AssetList, KeysThatNameNothingFail)
{
    struct Case {
        const char* xml;
        const char* message;
    };
    for (const Case c : {Case{"<models><model id=\"0\" component_id=\"7\"/></models>", "Invalid asset.component_id: 7"},
                         Case{"<models><model id=\"0\" trajectory_id=\"3\"/></models>", "Invalid asset.trajectory_id: 3"},
                         Case{"<models><model label=\"x\"/></models>", "Missing asset id"},
                         Case{"<models><groups><group/></groups></models>", "Missing asset group id"}}) {
        SCOPED_TRACE(c.xml);
        auto chunk = makeChunk();
        DocumentWriteContext context;
        try {
            readAssetList(context, parseXml(c.xml).get(), chunk, 23);
            FAIL();
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    auto chunk = makeChunk();
    auto frame = chunk->addFrame();
    DocumentWriteContext context;
    try {
        readFrame(context, parseXml("<frame><model id=\"99999999999\" path=\"m.zip\"/></frame>").get(), frame,
                  "/p/data/0/0/frame.zip");
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Invalid model.id: 99999999999");
    }
    EXPECT_TRUE(chunk->assetKeys(23, 0).empty());
}

std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeEntry(const std::string& archive, const std::string& text)
{
    ZipWriter zip;
    zip.create(archive);
    zip.writeFile("doc.xml", text, true);
    zip.close();
}

// A chunk archive is read only once, only under the root "chunk" and only
// up to the supported version; a refused archive leaves the chunk unloaded.
TEST(DocumentArchives, RootNameAndVersionGate)
{
    testing::TempFolder folder;
    const std::string path = folder / "0/chunk.zip";
    std::filesystem::create_directories(folder / "0");
    struct Case {
        const char* xml;
        const char* error; // nullptr: read
    };
    for (const Case c : {Case{"<Chunk version=\"1.2.0\"/>", "Invalid document"},
                         Case{"<document version=\"1.2.0\"/>", "Invalid document"},
                         Case{"<chunk version=\"9.0.0\"/>", "Unsupported project version"},
                         Case{"<chunk label=\"Read\"/>", nullptr}}) {
        SCOPED_TRACE(c.xml);
        writeEntry(path, c.xml);
        auto chunk = makeChunk();
        chunk->setLoaded(false);
        chunk->setPath(path);
        DocumentWriteContext context;
        ::testing::internal::CaptureStdout();
        try {
            readChunkArchive(context, chunk, path, ProgressCallback());
            EXPECT_EQ(c.error, nullptr);
            EXPECT_TRUE(chunk->isLoaded());
            EXPECT_EQ(chunk->label(), "Read");
            EXPECT_FALSE(context.documentVersion.isValid());
        } catch (const std::runtime_error& e) {
            ASSERT_NE(c.error, nullptr) << e.what();
            EXPECT_STREQ(e.what(), c.error);
            EXPECT_FALSE(chunk->isLoaded());
        }
        ::testing::internal::GetCapturedStdout();
    }
    // A loaded chunk does not open its archive again.
    auto loaded = makeChunk();
    DocumentWriteContext context;
    EXPECT_NO_THROW(readChunkArchive(context, loaded, folder / "missing.zip", ProgressCallback()));
}

// An archive is replaced only by a complete new one: a stale temporary file
// is not taken for the new archive, and a failed write leaves the old one.
TEST(DocumentArchives, ReplacedOnlyWhenComplete)
{
    testing::TempFolder folder;
    const std::string path = folder / "project.zip";
    writeDocArchive(path, *parseXml("<document version=\"1.2.0\"/>"));
    std::ofstream(path + ".tmp") << "left over from a killed save";
    writeDocArchive(path, *parseXml("<document version=\"2.2.0\"/>"));
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    ZipReader zip;
    zip.open(path);
    std::string text;
    zip.readFile("doc.xml", text);
    zip.close();
    EXPECT_NE(text.find("2.2.0"), std::string::npos) << text;

    const std::string before = fileBytes(path);
    std::filesystem::create_directories(path + ".tmp/blocked");
    EXPECT_THROW(writeDocArchive(path, *parseXml("<document version=\"1.2.0\"/>")), std::exception);
    EXPECT_EQ(fileBytes(path), before);
}

} // namespace
} // namespace omb
