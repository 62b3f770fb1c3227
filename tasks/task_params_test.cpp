#include "tasks/task_params.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/errors.h"
#include "base/fs/path.h"
#include "tasks/task_enums.h"

namespace omb {
namespace {

// A record with one parameter of each coded kind.
class SampleParams : public AbstractTaskParams {
public:
    std::string path;
    bool read_only = false;
    bool archive = true;
    std::set<int> frames;
    int32_t downscale = 4;
    double threshold = 0.5;
    DataSource source = DataSource::Model;
    std::vector<double> unusedArray;
    int subtask = 0;

    std::string name() const override { return "BuildSample"; }
    TaskScope scope() const override { return TaskScope::Chunk; }
    const SubtaskTableEntry* subtaskTable() const override
    {
        static const SubtaskTableEntry rows[] = {{1, "processFrame"}, {2, "finalizeFrames"}, {3, "cleanup"},
                                                 {0, nullptr}};
        return rows;
    }
    void code(TaskParamMap& map, const CodingMode& mode) override
    {
        const SampleParams d;
        map.codeString("path", path, d.path, mode, "Path to file.");
        map.codeBool("read_only", read_only, d.read_only, mode, "");
        map.codeBool("archive", archive, d.archive, mode, nullptr);
        map.codeKeySet("frames", frames, d.frames, mode, nullptr);
        map.codeInt("downscale", downscale, d.downscale, mode, "Downscale.");
        map.codeDouble("threshold", threshold, d.threshold, mode, nullptr);
        map.codeEnum("source_data", source, d.source, mode, "Source data.");
        codeSubtask(map, mode, subtask, d.subtask);
    }
};

CodingMode encodeAll()
{
    CodingMode m;
    m.encode = true;
    m.writeDefaults = true;
    return m;
}

TEST(TaskParams, DefaultRecordEncodesNothingAndShowsNothing)
{
    SampleParams p;
    TaskParamMap map;
    p.encode(map, false, false);
    EXPECT_TRUE(map.empty());
    EXPECT_EQ(p.text(), "");
}

TEST(TaskParams, OrderModeStoresCodingPositions)
{
    SampleParams p;
    TaskParamMap order;
    p.parameterOrder(order);
    EXPECT_EQ(order.value("path").toUInt64(), 0u);
    EXPECT_EQ(order.value("read_only").toUInt64(), 1u);
    EXPECT_EQ(order.value("archive").toUInt64(), 2u);
    EXPECT_EQ(order.value("source_data").toUInt64(), 6u);
    EXPECT_EQ(order.value("path").typeCode(), Variant::UInt64);
    EXPECT_EQ(p.parameterNames(false),
              (std::vector<std::string>{"path", "read_only", "archive", "frames", "downscale", "threshold",
                                        "source_data"}));
    EXPECT_EQ(p.parameterNames(true),
              (std::vector<std::string>{"path", "read_only", "downscale", "source_data"}));
}

TEST(TaskParams, DescribeStoresDescriptionsAndEmptyOnes)
{
    SampleParams p;
    TaskParamMap map;
    p.describe(map);
    EXPECT_EQ(map.value("path").toString(), "Path to file.");
    ASSERT_TRUE(map.count("read_only")); // empty description, stored because describe writes defaults
    EXPECT_EQ(map.value("read_only").toString(), "");
    EXPECT_FALSE(map.count("archive"));
}

TEST(TaskParams, EncodeTypesAndDecodeBack)
{
    SampleParams p;
    p.path = "/data/x.obz";
    p.archive = false;
    p.frames = {5, 3};
    p.downscale = 8;
    p.threshold = NAN;
    p.source = DataSource::Orthomosaic;
    TaskParamMap map;
    p.encode(map, false, false);
    EXPECT_EQ(map.value("path").typeCode(), Variant::String);
    EXPECT_EQ(map.value("archive").typeCode(), Variant::Bool);
    EXPECT_EQ(map.value("frames").typeCode(), Variant::UIntArray);
    EXPECT_EQ(map.value("frames").toUIntArray(), (std::vector<uint32_t>{3, 5}));
    EXPECT_EQ(map.value("downscale").typeCode(), Variant::Int);
    EXPECT_TRUE(map.count("threshold")); // NaN never equals its default
    EXPECT_EQ(map.value("source_data").typeCode(), Variant::typeCodeOf<DataSource>());
    EXPECT_FALSE(map.count("read_only"));

    SampleParams q;
    q.decode(map, false);
    EXPECT_EQ(q.path, p.path);
    EXPECT_FALSE(q.archive);
    EXPECT_EQ(q.frames, p.frames);
    EXPECT_EQ(q.downscale, 8);
    EXPECT_TRUE(std::isnan(q.threshold));
    EXPECT_EQ(q.source, DataSource::Orthomosaic);
}

TEST(TaskParams, DecodingIsLenient)
{
    SampleParams p;
    TaskParamMap map;
    map.set("read_only", Variant("yes"));
    map.set("archive", Variant("on")); // only "yes", "true" and "1" read as true
    map.set("downscale", Variant("12"));
    map.set("frames", Variant(std::vector<int32_t>{5, 3, 5}));
    map.set("source_data", Variant(3)); // a plain int is no DataSource: unchanged
    map.set("unknown", Variant(1));
    p.decode(map, false);
    EXPECT_TRUE(p.read_only);
    EXPECT_FALSE(p.archive);
    EXPECT_EQ(p.downscale, 12);
    EXPECT_EQ(p.frames, (std::set<int>{3, 5}));
    EXPECT_EQ(p.source, DataSource::Model);

    TaskParamMap text;
    text.set("frames", Variant("7;2"));
    p.decode(text, false);
    EXPECT_EQ(p.frames, (std::set<int>{2, 7}));
}

TEST(TaskParams, DecodeOfAbsentTextKeepsValue)
{
    SampleParams p;
    p.path = "kept";
    p.decode(TaskParamMap(), false);
    EXPECT_EQ(p.path, "kept");
}

TEST(TaskParams, KeySetEqualToDefaultIsNotStored)
{
    TaskParamMap map;
    std::set<int> keys{3, 5};
    CodingMode m;
    m.encode = true;
    map.codeKeySet("frames", keys, std::set<int>{3, 5}, m, nullptr);
    EXPECT_TRUE(map.empty());
}

TEST(TaskParams, TypedStepsOnIntDoubleAndEnum)
{
    TaskParamMap map;
    CodingMode m;
    m.encode = true;
    int32_t four = 4;
    map.codeInt("n", four, 4, m, nullptr);
    EXPECT_TRUE(map.empty());
    map.codeInt("n", four, 4, encodeAll(), nullptr);
    EXPECT_EQ(map.value("n").typeCode(), Variant::Int);

    map.set("e", Variant(DataSource::Elevation));
    DataSource e = DataSource::Model;
    map.get("e", e);
    EXPECT_EQ(e, DataSource::Elevation);
    ImageFormat wrongType = ImageFormatPNG;
    map.get("e", wrongType);
    EXPECT_EQ(wrongType, ImageFormatPNG);

    vector3<double> v{1, 2, 3};
    map.put("v", v);
    vector3<double> back;
    map.get("v", back);
    EXPECT_EQ(back, v);
}

TEST(TaskParams, SummaryLineShowsChangedValuesInCodingOrder)
{
    SampleParams p;
    p.path = "/p/a.obz";
    p.read_only = true;
    p.source = DataSource::Elevation;
    EXPECT_EQ(p.text(), "path = /p/a.obz, read_only = on, source_data = DEM");
    p.frames = {1, 2};
    EXPECT_EQ(p.text(), "path = /p/a.obz, read_only = on, frames = [1, 2], source_data = DEM");
    p.frames = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(p.text(), "path = /p/a.obz, read_only = on, source_data = DEM");
}

TEST(TaskParams, ValueTextTable)
{
    const Variant six(std::vector<int32_t>{1, 2, 3, 4, 5, 6});
    const Variant one(std::vector<int32_t>{9});
    EXPECT_EQ(valueText(Variant(true)), "on");
    EXPECT_EQ(valueText(Variant(false)), "off");
    EXPECT_EQ(valueText(Variant(12)), "12");
    EXPECT_EQ(valueText(Variant(std::string("abc"))), "abc");
    EXPECT_EQ(valueText(one), "9");
    EXPECT_EQ(valueText(six), "");
    EXPECT_EQ(valueText(Variant(int64_t(5))), "");
    EXPECT_EQ(valueText(Variant(ImageFormat(9))), "9");
    EXPECT_EQ(valueText(Variant(ImageFormatTIFF)), "TIFF");
    EXPECT_EQ(valueText(Variant(vector3<double>{1, 2, 3})), "");

    // A projection shows its system's name, or the kind of its surface
    // when the system is a local one.
    EXPECT_EQ(valueText(Variant(OrthoProjection())), "");
    OrthoProjection geographic;
    ASSERT_TRUE(geographic.crs.init("EPSG::4326"));
    EXPECT_EQ(valueText(Variant(geographic)), "WGS 84");
    OrthoProjection local;
    ASSERT_TRUE(local.crs.init(
        "LOCAL_CS[\"Local Coordinates (m)\",LOCAL_DATUM[\"Local Datum\",0],UNIT[\"metre\",1,AUTHORITY[\"EPSG\",\"9001\"]]]"));
    EXPECT_EQ(valueText(Variant(local)), "Planar");
    local.surface = OrthoProjection::Cylinder;
    EXPECT_EQ(valueText(Variant(local)), "Cylindrical");
    local.surface = OrthoProjection::Sphere;
    EXPECT_EQ(valueText(Variant(local)), "Spherical");
}

TEST(TaskParams, MetadataHoldsDescribedOrChangedScalars)
{
    SampleParams p;
    p.archive = false;
    p.frames = {1, 2};
    p.source = DataSource::Orthomosaic;
    const auto m = p.metaDataEntries();
    EXPECT_EQ(m.at("BuildSample/archive"), "false");    // changed, no description
    EXPECT_EQ(m.at("BuildSample/read_only"), "false");  // described (empty text)
    EXPECT_EQ(m.at("BuildSample/downscale"), "4");
    EXPECT_EQ(m.at("BuildSample/source_data"), "5");    // enumeration as integer
    EXPECT_EQ(m.at("BuildSample/path"), "");
    EXPECT_FALSE(m.count("BuildSample/threshold"));     // not described, unchanged
    EXPECT_FALSE(m.count("BuildSample/frames"));        // two elements
}

TEST(TaskParams, ValueAndSetValueByName)
{
    SampleParams p;
    EXPECT_EQ(p.value("downscale").toInt(), 4);
    EXPECT_THROW(
        {
            try {
                p.value("nothing");
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "Invalid parameter name");
                throw;
            }
        },
        std::runtime_error);
    p.setValue("downscale", Variant(2));
    EXPECT_EQ(p.downscale, 2);
    p.setValue("nothing", Variant(2)); // ignored
}

TEST(TaskParams, SubtaskCodingAndErrors)
{
    SampleParams p;
    p.subtask = 2;
    TaskParamMap map;
    p.encode(map, false, false);
    EXPECT_EQ(map.value("subtask").toString(), "finalizeFrames");
    SampleParams q;
    q.decode(map, false);
    EXPECT_EQ(q.subtask, 2);

    try {
        q.decodeSubtask("tidy");
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Internal error in decoding BuildSample subtask");
    }
    try {
        q.encodeSubtask(9);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Internal error in encoding BuildSample subtask");
    }
}

TEST(TaskParams, DisplayNameBlanksBeforeCapitals)
{
    struct P : SampleParams {
        std::string name() const override { return "BuildUV"; }
    } p;
    EXPECT_EQ(p.displayName(), "Build U V");
    EXPECT_EQ(SampleParams().displayName(), "Build Sample");
}

TEST(TaskParams, RelocatablePaths)
{
    EXPECT_FALSE(isRelocatablePath(""));
    EXPECT_FALSE(isRelocatablePath("{imagefolder}"));
    EXPECT_FALSE(isRelocatablePath("{projectfolder}/a.tif"));
    EXPECT_FALSE(isRelocatablePath("{projectpath}"));
    EXPECT_TRUE(isRelocatablePath("{other}/a.tif"));
    EXPECT_TRUE(isRelocatablePath("a.tif"));
}

// Stored paths are relative to the project's folder, never to the working
// folder of the process: with no project folder they stay absolute.
TEST(TaskParams, RelativePathsUseTheProjectFolder)
{
    SampleParams p;
    p.path = "/work/p/exports/model.obj";
    TaskParamMap map;
    p.encode(map, true, false, "/work/p");
    EXPECT_EQ(map.value("path").toString(), "exports/model.obj");
    SampleParams q;
    q.decode(map, true, "/other/project");
    EXPECT_EQ(q.path, "/other/project/exports/model.obj");

    TaskParamMap noBase;
    p.encode(noBase, true, false);
    EXPECT_EQ(noBase.value("path").toString(), "/work/p/exports/model.obj");
    SampleParams r;
    r.decode(map, true);
    EXPECT_EQ(r.path, "exports/model.obj");

    SampleParams placeholder;
    placeholder.path = "{projectfolder}/x.obj";
    TaskParamMap kept;
    placeholder.encode(kept, true, false, "/work/p");
    EXPECT_EQ(kept.value("path").toString(), "{projectfolder}/x.obj");
}

} // namespace
} // namespace omb

namespace omb {
namespace {

// A record carrying account secrets beside ordinary texts.
class AccountParams : public AbstractTaskParams {
public:
    std::string token;
    std::string password;
    std::string username;
    std::string comment;
    std::vector<std::string> files;

    std::string name() const override { return "PublishSample"; }
    TaskScope scope() const override { return TaskScope::Frame; }
    void code(TaskParamMap& map, const CodingMode& mode) override
    {
        const AccountParams d;
        map.codeText("token", token, d.token, mode, "Token.");
        map.codeText("api_password", password, d.password, mode, "Password.");
        map.codeText("username", username, d.username, mode, "User.");
        map.codeText("comment", comment, d.comment, mode, nullptr);
        map.codeStringList("files", files, d.files, mode, "Files.");
    }
};

AccountParams filledAccount()
{
    AccountParams p;
    p.token = "tok-123";
    p.password = "hunter2";
    p.username = "ann";
    p.comment = "a/b";
    return p;
}

TEST(TaskParams, SecretsNeverReachTheSummaryOrMetadata)
{
    AccountParams p = filledAccount();
    const std::string line = p.text();
    EXPECT_EQ(line.find("tok-123"), std::string::npos) << line;
    EXPECT_EQ(line.find("hunter2"), std::string::npos) << line;
    EXPECT_NE(line.find("username = ann"), std::string::npos) << line;
    for (const auto& [key, value] : p.metaDataEntries()) {
        EXPECT_NE(value, "tok-123") << key;
        EXPECT_NE(value, "hunter2") << key;
    }
    EXPECT_EQ(p.metaDataEntries().count("PublishSample/username"), 1u);
    EXPECT_TRUE(isSecretParameter("Token"));
    EXPECT_TRUE(isSecretParameter("proxy_password"));
    EXPECT_FALSE(isSecretParameter("path"));
}

TEST(TaskParams, TextsStayTextsAndStringListsReplaceOnDecode)
{
    AccountParams p = filledAccount();
    p.files = {"a.obj", "", "c.obj"};
    TaskParamMap map;
    p.encode(map, true, false, "/projects/x");
    EXPECT_EQ(map.value("comment").toString(), "a/b"); // never made relative
    EXPECT_EQ(map.value("files").typeCode(), Variant::StringArray);

    AccountParams q;
    q.files = {"stale"};
    q.decode(map, true, "/projects/x");
    EXPECT_EQ(q.files, p.files);
    q.decode(TaskParamMap(), false);
    EXPECT_TRUE(q.files.empty()); // an absent list empties the field
    EXPECT_EQ(q.comment, "a/b");  // an absent text keeps it

    TaskParamMap none;
    q.encode(none, false, false);
    EXPECT_EQ(none.count("files"), 0u);
}

} // namespace
} // namespace omb
