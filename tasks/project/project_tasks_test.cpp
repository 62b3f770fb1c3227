#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
// GCC 12 flags a std::function in libstdc++'s regex automaton as maybe uninitialized: a false positive there.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop
#include <sstream>

#include "base/errors.h"
#include "base/io/zip_reader.h"
#include "base/io/zip_writer.h"
#include "base/xml/xml_io.h"
#include "crs/coordinate_system.h"
#include "document/archive/project_archive_reader.h"
#include "document/asset_base.h"
#include "document/camera_base.h"
#include "document/component.h"
#include "document/chunk.h"
#include "document/frame.h"
#include "document/frame_objects.h"
#include "document/image_settings.h"
#include "document/mesh/mesh_model.h"
#include "document/mesh/texture.h"
#include "document/sensor.h"
#include "document/testing/project_fixtures.h"
#include "document/testing/temp_folder.h"
#include "document/workspace/workspace.h"
#include "tasks/project/task_load_project.h"
#include "tasks/project/task_save_project.h"
#include "base/testing/outside_tools.h"

namespace omb {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

using test::haveTool;

// Standard output of a shell command; a command that fails fails the test
// (two failures must not compare equal as empty texts).
std::string shellOutput(const std::string& command)
{
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) {
        ADD_FAILURE() << "can't run: " << command;
        return out;
    }
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    const int status = ::pclose(p);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command << " failed (status " << status << ")";
    return out;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string entry(const std::string& archive, const std::string& name)
{
    ZipReader zip;
    zip.open(archive);
    std::string out;
    zip.readFile(name, out);
    return out;
}

// doc.xml of an archive in canonical form, without the save stamps, which
// differ between two saves by their time.
std::string canonicalDoc(const std::string& archive, const std::string& scratch)
{
    std::ofstream(scratch, std::ios::binary) << entry(archive, "doc.xml");
    const std::string c14n = shellOutput("xmllint --c14n '" + scratch + "'");
    EXPECT_FALSE(c14n.empty()) << archive;
    return std::regex_replace(c14n, std::regex("<property name=\"Info/LastSaved[A-Za-z]*\" value=\"[^\"]*\"></property>"),
                              "");
}

void saveProject(const std::shared_ptr<Workspace>& workspace, const std::string& path, const std::string& version = "",
                 const ProgressCallback& progress = ProgressCallback())
{
    TaskSaveProjectParams params;
    params.path = path;
    params.version = version;
    TaskSaveProject task(params);
    task.runDocument(workspace, progress);
}

std::shared_ptr<Workspace> loadProject(const std::string& path, bool readOnly = false)
{
    auto workspace = Workspace::create();
    TaskLoadProjectParams params;
    params.path = path;
    params.read_only = readOnly;
    TaskLoadProject task(params);
    task.runDocument(workspace, ProgressCallback());
    return workspace;
}

std::shared_ptr<MeshModel> firstModel(const std::shared_ptr<Workspace>& workspace)
{
    for (const auto& chunk : workspace->loadedChunks())
        for (const auto& frame : chunk->loadedFrames())
            if (auto m = std::dynamic_pointer_cast<MeshModel>(frame->activeAsset(MeshModel::kTypeIndex))) return m;
    return nullptr;
}

// A project whose model has a diffuse texture of two pages and a
// de-lighting map of one page.
std::shared_ptr<Workspace> projectWithMaps()
{
    auto workspace = testing::makeProject();
    auto model = firstModel(workspace);
    model->setPageImage(0, blobFromString(testing::tinyPng()), Model::DelightingShadowMap);
    return workspace;
}

// ---- parameter records ----

TEST(ProjectTaskParams, LoadAndSaveRecords)
{
    TaskLoadProjectParams load;
    TaskParamMap order;
    load.parameterOrder(order);
    EXPECT_EQ(order.value("path").toUInt64(), 0u);
    EXPECT_EQ(order.value("read_only").toUInt64(), 1u);
    EXPECT_EQ(order.value("archive").toUInt64(), 2u);
    EXPECT_EQ(load.displayName(), "Load Project");
    TaskParamMap described;
    load.describe(described);
    EXPECT_EQ(described.value("archive").toString(),
              "Override project format when using non-standard file extension.");
    TaskParamMap map;
    map.set("read_only", Variant("true"));
    load.decode(map, false);
    EXPECT_TRUE(load.read_only);
    EXPECT_TRUE(load.archive);
    load.path = "/p/x.obz";
    EXPECT_EQ(load.text(), "path = /p/x.obz, read_only = on");

    TaskSaveProjectParams save;
    save.path = "/p/y.obz";
    TaskParamMap encoded;
    save.encode(encoded, false, false);
    EXPECT_EQ(encoded.size(), 1u);
    save.archive = false;
    save.encode(encoded, false, false);
    EXPECT_EQ(encoded.value("archive").typeCode(), Variant::Bool);
    TaskParamMap all;
    save.encode(all, false, true);
    EXPECT_EQ(all.size(), 4u);

    // The version is a plain text: stored settings with paths relative to
    // the project keep it as it was.
    save.version = "1.2.0";
    TaskParamMap relative;
    save.encode(relative, true, false, "/p");
    EXPECT_EQ(relative.value("version").toString(), "1.2.0");
    EXPECT_EQ(relative.value("path").toString(), "y.obz");
    TaskSaveProjectParams back;
    back.decode(relative, true, "/p");
    EXPECT_EQ(back.version, "1.2.0");
    EXPECT_EQ(back.path, "/p/y.obz");
}

// ---- single-file archives ----

class ProjectArchive : public ::testing::Test {
protected:
    testing::InstalledRawMeshCodec codec;
    TempFolder folder;
};

TEST_F(ProjectArchive, EveryWriterVersionSavesAndOpens)
{
    const char* versions[] = {"0.8.5", "0.9.0", "0.9.1", "1.0.0", "1.1.0", "1.2.0", "1.3.0", "1.4.0",
                              "1.5.0", "1.6.0", "1.7.0", "1.8.0", "2.0.0", "2.1.0", "2.2.0"};
    OMB_REQUIRE_TOOL("xmllint");
    OMB_REQUIRE_TOOL("unzip");
    for (const char* version : versions) {
        SCOPED_TRACE(version);
        auto workspace = testing::makeProject();
        const std::string path = folder / (std::string("v") + version + ".obz");
        saveProject(workspace, path, version);
        const auto root = parseXml(entry(path, "doc.xml"));
        EXPECT_EQ(root->attribute("version", std::string()), version);
        EXPECT_EQ(root->hasChild("chunks"), std::string(version) >= "1.1.0");
        std::ofstream(folder / "doc.xml", std::ios::binary) << entry(path, "doc.xml");
        EXPECT_EQ(std::system(("xmllint --noout '" + (folder / "doc.xml") + "'").c_str()), 0);
        EXPECT_EQ(std::system(("unzip -tq '" + path + "' >/dev/null").c_str()), 0);
        auto opened = loadProject(path);
        ASSERT_EQ(opened->chunkCount(), 1u);
        EXPECT_EQ(opened->loadedChunks().front()->label(), "Chunk 1");
        auto model = firstModel(opened);
        ASSERT_TRUE(model);
        EXPECT_EQ(model->statistics().faceCount, 4u);
        EXPECT_EQ(model->pageIndexes(Model::DiffuseMap), (std::set<size_t>{0, 1}));
        EXPECT_EQ(blobToString(model->pageImage(1, Model::DiffuseMap)), testing::tinyPng());
        EXPECT_EQ(opened->meta().get("Info/Comment"), "a test project");
        EXPECT_EQ(opened->path(), path);
        EXPECT_FALSE(opened->isModified(true));
    }
}

TEST_F(ProjectArchive, UnknownVersionIsRefusedAndNothingIsWritten)
{
    auto workspace = testing::makeProject();
    const std::string path = folder / "p.obz";
    for (const char* version : {"3.0.0", "1.2", "2.3.0", "1.9.0"}) {
        try {
            saveProject(workspace, path, version);
            FAIL() << version;
        } catch (const invalid_parameter& e) {
            EXPECT_EQ(std::string(e.what()), std::string("Unsupported project version: ") + version);
        }
    }
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(fs::exists(path + ".tmp"));
}

TEST_F(ProjectArchive, RoundTripKeepsDocumentEntriesAndPages)
{
    if (!haveTool("xmllint") || !haveTool("unzip") || !haveTool("python3") || !haveTool("cmp"))
        OMB_SKIP_OR_FAIL("xmllint, unzip, python3 and cmp are needed (packages libxml2-utils, unzip, python3, diffutils)");
    const std::string a = folder / "a.obz", b = folder / "b.obz";
    saveProject(projectWithMaps(), a);
    saveProject(loadProject(a), b);
    EXPECT_EQ(canonicalDoc(a, folder / "a.xml"), canonicalDoc(b, folder / "b.xml"));
    for (const std::string& archive : {a, b}) {
        EXPECT_EQ(std::system(("unzip -tq '" + archive + "' >/dev/null").c_str()), 0);
        const std::string listing = shellOutput(
            "python3 -c \"import zipfile,sys\nfor i in zipfile.ZipFile(sys.argv[1]).infolist(): "
            "print(i.filename, i.compress_type)\" '" + archive + "'");
        EXPECT_EQ(listing, "doc.xml 8\nmodel0.ply 8\nmodel0_0_0.png 0\nmodel0_0_1.png 0\nmodel0_1.png 0\n");
    }
    std::ofstream(folder / "page.png", std::ios::binary) << testing::tinyPng();
    std::ofstream(folder / "b_page.png", std::ios::binary) << entry(b, "model0_0_1.png");
    EXPECT_EQ(std::system(("cmp -s '" + (folder / "page.png") + "' '" + (folder / "b_page.png") + "'").c_str()), 0);
}

TEST_F(ProjectArchive, OldVersionsNameTheMapsTheyLeaveOut)
{
    ::testing::internal::CaptureStderr();
    saveProject(projectWithMaps(), folder / "old.obz", "1.5.0");
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Warning: a project of version 1.5.0 leaves out the texture maps delighting/shadow"),
              std::string::npos)
        << err;
    ::testing::internal::CaptureStderr();
    saveProject(projectWithMaps(), folder / "new.obz", "1.6.0");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(firstModel(loadProject(folder / "new.obz"))->texture(Model::DelightingShadowMap));
}

TEST_F(ProjectArchive, PageOfUnknownFormatFailsTheSaveAndKeepsTheOldFile)
{
    const std::string path = folder / "p.obz";
    saveProject(testing::makeProject(), path);
    const std::string before = readFile(path);
    auto workspace = testing::makeProject();
    firstModel(workspace)->setPageImage(1, blobFromString("not an image"), Model::DiffuseMap);
    EXPECT_THROW(saveProject(workspace, path), std::runtime_error);
    EXPECT_EQ(readFile(path), before);
    EXPECT_FALSE(fs::exists(path + ".tmp"));
}

TEST_F(ProjectArchive, StaleTemporaryFileIsReplaced)
{
    const std::string path = folder / "p.obz";
    std::ofstream(path + ".tmp") << "left over from a crash";
    saveProject(testing::makeProject(), path);
    EXPECT_FALSE(fs::exists(path + ".tmp"));
    EXPECT_TRUE(firstModel(loadProject(path)));
}

// A progress that kills its own process at its n-th report or checkpoint.
class KillingProgress : public ProgressCallback {
public:
    explicit KillingProgress(int at) : at_(at) {}
    void progress(double) const override { tick(); }
    void checkpoint() const override { tick(); }

private:
    void tick() const
    {
        if (++count_ == at_) ::raise(SIGKILL);
    }
    int at_;
    mutable int count_ = 0;
};

// Runs the save in a child process that kills itself at the save's at-th
// report. True when it was killed there; false when the save completed first.
// A save that hangs ends by its alarm after two minutes and fails the test.
bool saveKilledAt(int at, const std::function<void(const ProgressCallback&)>& save)
{
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        ::alarm(120);
        try {
            save(KillingProgress(at));
        } catch (...) {
            ::_exit(2);
        }
        ::_exit(0);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) throw std::runtime_error("waitpid failed");
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return true;
    EXPECT_FALSE(WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) << "the save did not end within its time";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save failed";
    return false;
}

TEST_F(ProjectArchive, SaveKilledMidwayLeavesThePreviousProject)
{
    const std::string path = folder / "p.obz";
    saveProject(testing::makeProject(), path);
    const std::string before = readFile(path);
    int killed = 0;
    for (int at = 1; at <= 12; ++at) {
        const bool wasKilled = saveKilledAt(
            at, [&](const ProgressCallback& progress) { saveProject(projectWithMaps(), path, "", progress); });
        if (!wasKilled) break; // the save completed before the n-th report
        ++killed;
        EXPECT_EQ(readFile(path), before) << "killed at report " << at;
        EXPECT_TRUE(firstModel(loadProject(path)));
    }
    EXPECT_GE(killed, 3);
    // The next save does not trip over what the killed ones left.
    saveProject(projectWithMaps(), path);
    EXPECT_TRUE(firstModel(loadProject(path))->texture(Model::DelightingShadowMap));
}

// Opening read-only writes nothing: no lock file, and no folder named after
// the ids of the chunks and frames the documents list (here ids that differ
// from the folders their archives lie in).
TEST_F(ProjectArchive, ReadOnlyOpenWritesNothing)
{
    const std::string path = folder / "p.cvx";
    testing::writeLargeProject(folder.path().string(), 1, 1);
    testing::rewriteDoc(folder / "p.files/project.zip", [](XmlElement& root) {
        root.findChild("chunks")->findChild("chunk")->setAttribute("id", std::string("7"));
        root.findChild("chunks")->setAttribute("active_id", std::string("7"));
    });
    testing::rewriteDoc(folder / "p.files/0/chunk.zip", [](XmlElement& root) {
        root.findChild("frames")->findChild("frame")->setAttribute("id", std::string("9"));
    });
    const auto files = [&] {
        std::vector<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(folder.path())) names.push_back(e.path().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> before = files();
    auto opened = loadProject(path, true);
    ASSERT_EQ(opened->chunkKeysInOrder(), std::vector<int>{7});
    EXPECT_EQ(opened->loadedChunk(7)->frameKeysInOrder(), std::vector<int>{9});
    EXPECT_EQ(files(), before);
}

// A stale "<project>.tmp" that is a dangling link is removed without being
// followed: the save writes neither the link's target nor leaves the project a link.
TEST_F(ProjectArchive, StaleTemporaryLinkIsRemovedNotFollowed)
{
    const std::string path = folder / "p.obz", target = folder / "elsewhere.obz";
    saveProject(testing::makeProject(), path);
    fs::create_symlink(target, path + ".tmp");
    saveProject(projectWithMaps(), path);
    EXPECT_FALSE(fs::exists(target));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
    EXPECT_FALSE(fs::exists(fs::symlink_status(path + ".tmp")));
    EXPECT_TRUE(firstModel(loadProject(path))->texture(Model::DelightingShadowMap));
}

// ---- hostile archives ----

// Runs the load in a child process under a time and memory limit; returns
// the child's message ("" for success) or "crashed".
std::string loadInChild(const std::string& path, const std::string& scratch)
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(30);
#if !defined(__SANITIZE_ADDRESS__)
        // Under the address sanitizer the address space is its shadow map;
        // the entry size check keeps the allocations small there all the same.
        const rlimit limit{1u << 30, 1u << 30};
        ::setrlimit(RLIMIT_AS, &limit);
#endif
        std::string message;
        try {
            loadProject(path);
        } catch (const std::exception& e) {
            message = e.what();
        }
        std::ofstream(scratch) << message;
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status)) return "crashed";
    return readFile(scratch);
}

std::string archiveWith(const std::string& path, const std::string& doc,
                        const std::vector<std::pair<std::string, std::string>>& entries = {})
{
    ZipWriter zip;
    zip.create(path);
    zip.writeFile("doc.xml", doc, true);
    for (const auto& [name, data] : entries) zip.writeFile(name, data, false);
    zip.close();
    return path;
}

// Sets the size fields of every header of the archive to 4 GiB - 16.
void inflateDeclaredSizes(const std::string& path)
{
    std::string bytes = readFile(path);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
    };
    for (size_t i = 0; i + 4 < bytes.size(); ++i) {
        if (bytes.compare(i, 4, "PK\x03\x04") == 0) put32(i + 22, 0xfffffff0u);
        if (bytes.compare(i, 4, "PK\x01\x02") == 0) put32(i + 24, 0xfffffff0u);
    }
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST_F(ProjectArchive, HostileArchivesFailWithClearErrors)
{
    const std::string frameModel =
        "<document version=\"2.2.0\"><chunks next_id=\"1\"><chunk id=\"0\" label=\"c\"><frames next_id=\"1\">"
        "<frame id=\"0\"><model id=\"%ID%\"><mesh path=\"%MESH%\"/><textures next_id=\"1\"><texture id=\"0\" "
        "type=\"diffuse\"><page id=\"%PAGE%\" path=\"p.png\"/></texture></textures></model></frame></frames>"
        "</chunk></chunks></document>";
    auto doc = [&](const std::string& id, const std::string& mesh, const std::string& page) {
        std::string d = frameModel;
        d = std::regex_replace(d, std::regex("%ID%"), id);
        d = std::regex_replace(d, std::regex("%MESH%"), mesh);
        return std::regex_replace(d, std::regex("%PAGE%"), page);
    };
    struct Case {
        std::string name;
        std::string doc;
        std::vector<std::pair<std::string, std::string>> entries;
        std::string expected; // a prefix of the message
    };
    const std::vector<Case> cases = {
        {"parent", doc("0", "../../etc/passwd", "0"), {}, "Can't find file: ../../etc/passwd"},
        {"absolute", doc("0", "/etc/passwd", "0"), {}, "Can't find file: /etc/passwd"},
        {"model id", doc("99999999999", "m.ply", "0"), {}, "Invalid model.id: 99999999999"},
        {"page id", doc("0", "m.ply", "-5"), {}, "Invalid page.id: -5"},
        {"root", "<project version=\"2.2.0\"/>", {}, "Invalid project file"},
        {"version", "<document version=\"2.4.0\"/>", {}, "Unsupported project version"},
        {"component", "<document version=\"2.2.0\"><chunks><chunk id=\"0\"><models next_id=\"1\"><model id=\"0\" "
                      "component_id=\"7\"/></models></chunk></chunks></document>",
         {},
         "Invalid asset.component_id: 7"},
        {"frame id", "<document version=\"2.2.0\"><chunks><chunk id=\"0\"><frames><frame id=\"-7\"/></frames>"
                     "</chunk></chunks></document>",
         {},
         "Invalid frame.id: -7"},
        {"mesh data", doc("0", "m.ply", "0"), {{"m.ply", std::string(64, 'x')}, {"p.png", testing::tinyPng()}},
         "Can't load model"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = archiveWith(folder / (c.name + ".obz"), c.doc, c.entries);
        const std::string message = loadInChild(path, folder / "message.txt");
        EXPECT_EQ(message.compare(0, c.expected.size(), c.expected), 0) << message;
    }
    const std::string huge = archiveWith(folder / "huge.obz", doc("0", "m.ply", "0"),
                                         {{"m.ply", "x"}, {"p.png", testing::tinyPng()}});
    inflateDeclaredSizes(huge);
    const std::string message = loadInChild(huge, folder / "message.txt");
    EXPECT_EQ(message.compare(0, 19, "Invalid entry size:"), 0) << message;
}

TEST_F(ProjectArchive, ContentTheArchiveCannotCarryFailsTheSave)
{
    auto workspace = testing::makeProject();
    workspace->loadedChunks().front()->addCamera()->setLabel("IMG_1.JPG");
    const std::string path = folder / "p.obz";
    try {
        saveProject(workspace, path);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Can't save cameras of chunk \"Chunk 1\" in a single-file project 2.2.0");
    }
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(fs::exists(path + ".tmp"));
}

TEST_F(ProjectArchive, FramesAreAddedOnlyUpToWhatTheDocumentNames)
{
    auto workspace = Workspace::create();
    auto chunk = workspace->addChunkWithKey(0);
    ProjectArchiveReader reader(workspace);
    EXPECT_TRUE(reader.frameAt(chunk, 1, 2));
    EXPECT_EQ(chunk->frameCount(), 2u);
    try {
        reader.frameAt(chunk, 4000000000u, 2);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Invalid frame index: 4000000000");
    }
    EXPECT_EQ(chunk->frameCount(), 2u);
}

TEST_F(ProjectArchive, OlderReferenceSettingsSurviveASaveInTheCurrentVersion)
{
    const std::string old = archiveWith(folder / "old.obz",
                                        "<document version=\"1.0.0\"><chunk label=\"c\"><ground_control>"
                                        "<reference>EPSG::4326</reference><param name=\"accuracy_cameras\" "
                                        "value=\"0.5\"/><settings><property name=\"accuracy_tiepoints\" "
                                        "value=\"2\"/></settings></ground_control></chunk></document>");
    const std::string current = folder / "current.obz";
    saveProject(loadProject(old), current);
    const auto chunk = loadProject(current)->loadedChunks().front();
    EXPECT_EQ(chunk->label(), "c");
    EXPECT_EQ(chunk->crsCopy2(), CoordinateSystem(4326));
    EXPECT_EQ(chunk->accuracy().cameraLocation, (vector3<double>{0.5, 0.5, 0.5}));
    EXPECT_EQ(chunk->accuracy().tiePoints, 2);
}

// ---- project folders ----

TEST_F(ProjectArchive, FolderProjectRoundTripAndCrossFormats)
{
    if (!haveTool("xmllint") || !haveTool("unzip") || !haveTool("cmp"))
        OMB_SKIP_OR_FAIL("xmllint, unzip and cmp are needed (packages libxml2-utils, unzip, diffutils)");
    const std::string a = folder / "a.cvx", b = folder / "b.cvx", c = folder / "c.obz", d = folder / "d.cvx";
    saveProject(projectWithMaps(), a);
    auto opened = loadProject(a);
    EXPECT_FALSE(opened->isReadOnly());
    saveProject(opened, b);
    for (const char* archive : {"project.zip", "0/chunk.zip", "0/0/frame.zip"}) {
        SCOPED_TRACE(archive);
        const std::string pa = folder / (std::string("a.files/") + archive);
        const std::string pb = folder / (std::string("b.files/") + archive);
        EXPECT_EQ(canonicalDoc(pa, folder / "x.xml"), canonicalDoc(pb, folder / "y.xml"));
        EXPECT_EQ(std::system(("unzip -tq '" + pa + "' >/dev/null").c_str()), 0);
    }
    for (const auto& e : fs::recursive_directory_iterator(folder / "b.files")) {
        if (e.path().extension() == ".zip") {
            EXPECT_EQ(std::system(("unzip -tq '" + e.path().string() + "' >/dev/null").c_str()), 0) << e.path();
        }
    }
    // Every texture page of the model archive comes back byte for byte.
    std::string modelA;
    for (const auto& e : fs::recursive_directory_iterator(folder / "a.files"))
        if (e.path().filename() == "model.zip") modelA = e.path().string();
    ASSERT_FALSE(modelA.empty());
    const std::string modelB = folder / ("b.files" + modelA.substr((folder / "a.files").size()));
    EXPECT_EQ(canonicalDoc(modelA, folder / "x.xml"), canonicalDoc(modelB, folder / "y.xml"));
    ZipReader pagesA;
    pagesA.open(modelA);
    int pages = 0;
    for (const std::string& name : pagesA.fileNames()) {
        if (fs::path(name).extension() != ".png") continue;
        SCOPED_TRACE(name);
        ++pages;
        std::ofstream(folder / "page_a", std::ios::binary) << entry(modelA, name);
        std::ofstream(folder / "page_b", std::ios::binary) << entry(modelB, name);
        EXPECT_EQ(std::system(("cmp -s '" + (folder / "page_a") + "' '" + (folder / "page_b") + "'").c_str()), 0);
        EXPECT_EQ(readFile(folder / "page_b"), testing::tinyPng());
    }
    EXPECT_EQ(pages, 3); // two diffuse pages and the de-lighting map
    // Through a single-file archive and back into a folder.
    EXPECT_TRUE(firstModel(loadProject(b))->texture(Model::DelightingShadowMap)) << "b";
    saveProject(loadProject(b), c);
    EXPECT_TRUE(firstModel(loadProject(c))->texture(Model::DelightingShadowMap)) << "c";
    saveProject(loadProject(c), d);
    const auto model = firstModel(loadProject(d));
    ASSERT_TRUE(model);
    EXPECT_EQ(model->pageIndexes(Model::DiffuseMap), (std::set<size_t>{0, 1}));
    EXPECT_TRUE(model->texture(Model::DelightingShadowMap));
    EXPECT_EQ(canonicalDoc(folder / "a.files/project.zip", folder / "x.xml"),
              canonicalDoc(folder / "d.files/project.zip", folder / "y.xml"));
}

TEST_F(ProjectArchive, FolderProjectCarriesSensorsCamerasPhotosAndColourTransform)
{
    if (!haveTool("xmllint")) OMB_SKIP_OR_FAIL("xmllint is needed (package libxml2-utils)");
    auto workspace = testing::makeProject();
    auto chunk = workspace->loadedChunks().front();
    auto sensor = chunk->addSensor();
    sensor->setLabel("Body (24 mm)");
    sensor->setResolution(6000, 4000);
    sensor->setPixelSize(0.0039, 0.0039);
    sensor->setFocalLength(24);
    Calibration initial(SensorTypeFrame, 6000, 4000);
    initial.k1 = -0.05;
    sensor->setInitialCalibration(initial);
    Calibration adjusted = initial;
    adjusted.f = 6150.5;
    adjusted.p1 = 1e-4;
    sensor->setAdjustedCalibration(adjusted);
    Vignetting vignetting;
    vignetting.bands = {{1, 0, 0, -0.25}};
    sensor->setVignetting(vignetting);
    auto camera = chunk->addCamera();
    camera->setLabel("IMG_1.JPG");
    camera->setSensor(sensor);
    matrix4x4<double> pose = matrix4x4<double>::identity();
    pose.m[3] = 1.25;
    camera->setTransform(pose);
    // An aligned camera belongs to a component (reading puts it into one otherwise).
    auto component = chunk->addComponent();
    chunk->setActiveComponent(component->key());
    camera->setComponent(component);
    auto photo = std::make_shared<Photo>();
    photo->setPath(folder / "images/IMG_1.JPG");
    MetaData exif;
    exif.set("Exif/Make", "Maker");
    photo->setMeta(exif);
    chunk->frames().front()->camera(camera->key())->setPhoto(photo);
    auto transform = std::make_shared<ColorTransform>();
    transform->formulas = {"B1/B2"};
    transform->falseColor = true;
    chunk->setColorTransform(transform);

    const std::string a = folder / "a.cvx", b = folder / "b.cvx";
    saveProject(workspace, a);
    auto opened = loadProject(a);
    auto back = opened->loadedChunks().front();
    ASSERT_EQ(back->sensors(0).size(), 1u);
    EXPECT_EQ(back->sensors(0).front()->calibration(), sensor->calibration());
    EXPECT_EQ(back->sensors(0).front()->vignetting(), vignetting);
    ASSERT_EQ(back->cameras(0).size(), 1u);
    EXPECT_EQ(back->cameras(0).front()->storedTransform(), pose);
    back->frames().front()->load(ProgressCallback());
    const auto backPhoto = back->frames().front()->camera(camera->key())->photo();
    ASSERT_TRUE(backPhoto);
    EXPECT_EQ(backPhoto->path(), photo->path());
    EXPECT_EQ(backPhoto->meta().get("Exif/Make"), "Maker");
    ASSERT_TRUE(back->colorTransform());
    EXPECT_EQ(*back->colorTransform(), *transform);
    saveProject(opened, b);
    for (const char* archive : {"0/chunk.zip", "0/0/frame.zip"}) {
        SCOPED_TRACE(archive);
        EXPECT_EQ(canonicalDoc(folder / (std::string("a.files/") + archive), folder / "x.xml"),
                  canonicalDoc(folder / (std::string("b.files/") + archive), folder / "y.xml"));
    }
    EXPECT_NE(entry(folder / "b.files/0/0/frame.zip", "doc.xml").find("path=\"../../../images/IMG_1.JPG\""),
              std::string::npos);
}

TEST_F(ProjectArchive, DocumentPathsMustStayInsideTheProject)
{
    // A project whose documents name places outside its folder.
    const std::string project = folder / "p.cvx";
    saveProject(testing::makeProject(), project);
    const std::string victim = folder / "victim";
    fs::create_directories(victim + "/0");
    std::ofstream(victim + "/keep.txt") << "keep";
    struct Case {
        std::string archive, from, to, expected;
    };
    const std::vector<Case> cases = {
        {"project.zip", "path=\"0/chunk.zip\"", "path=\"../victim/0/chunk.zip\"", "Invalid chunk.path: "},
        {"project.zip", "path=\"0/chunk.zip\"", "path=\"/tmp/elsewhere/chunk.zip\"", "Invalid chunk.path: "},
        {"0/chunk.zip", "path=\"0/frame.zip\"", "path=\"../../victim/frame.zip\"", "Invalid frame.path: "},
        {"0/0/frame.zip", "path=\"model/model.zip\"", "path=\"../../../victim/model.zip\"", "Invalid model.path: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        const std::string copy = folder / "copy";
        fs::remove_all(copy);
        fs::create_directories(copy);
        fs::copy(folder / "p.files", copy + "/p.files", fs::copy_options::recursive);
        fs::copy(project, copy + "/p.cvx");
        const std::string archive = copy + "/p.files/" + c.archive;
        std::string docText = entry(archive, "doc.xml");
        const size_t at = docText.find(c.from);
        ASSERT_NE(at, std::string::npos) << docText;
        docText.replace(at, c.from.size(), c.to);
        {
            ZipWriter zip;
            zip.create(archive);
            zip.writeFile("doc.xml", docText, true);
            zip.close();
        }
        try {
            auto w = loadProject(copy + "/p.cvx");
            w->save();
            FAIL() << "opened";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()).compare(0, c.expected.size(), c.expected), 0) << e.what();
        }
        EXPECT_EQ(readFile(victim + "/keep.txt"), "keep");
        EXPECT_TRUE(fs::exists(victim + "/0"));
        EXPECT_FALSE(fs::exists(victim + "/frame.zip"));
    }
}

// Each archive of a folder project is replaced whole, children before the
// archives that name them: a save killed at any point leaves a project that
// opens, every archive intact, and the next save goes through.
TEST_F(ProjectArchive, FolderSaveKilledMidwayLeavesAProjectThatOpens)
{
    OMB_REQUIRE_TOOL("unzip");
    const std::string path = folder / "p.cvx";
    saveProject(testing::makeProject(), path);
    int killed = 0;
    for (int at = 1; at <= 12; ++at) {
        const bool wasKilled = saveKilledAt(at, [&](const ProgressCallback& progress) {
            auto workspace = loadProject(path);
            workspace->setMeta("Info/Comment", "changed " + std::to_string(at));
            workspace->loadedChunks().front()->setLabel("Changed");
            firstModel(workspace)->setPageImage(0, blobFromString(testing::tinyPng()), Model::DelightingShadowMap);
            saveProject(workspace, path, "", progress);
        });
        if (!wasKilled) break; // the save completed before the n-th report
        ++killed;
        SCOPED_TRACE("killed at report " + std::to_string(at));
        auto opened = loadProject(path);
        ASSERT_EQ(opened->chunkCount(), 1u);
        const auto model = firstModel(opened);
        ASSERT_TRUE(model);
        EXPECT_EQ(model->pageIndexes(Model::DiffuseMap), (std::set<size_t>{0, 1}));
        for (const auto& e : fs::recursive_directory_iterator(folder / "p.files")) {
            if (e.path().extension() == ".zip") {
                EXPECT_EQ(std::system(("unzip -tq '" + e.path().string() + "' >/dev/null").c_str()), 0) << e.path();
            }
        }
    }
    EXPECT_GE(killed, 2); // after the frame and after the chunk
    auto workspace = loadProject(path);
    firstModel(workspace)->setPageImage(0, blobFromString(testing::tinyPng()), Model::DelightingShadowMap);
    saveProject(workspace, path);
    EXPECT_TRUE(firstModel(loadProject(path))->texture(Model::DelightingShadowMap));
}

// A chunk saved to a new place whose frames are unchanged must carry its
// frame archives along: the chunk names them there.
TEST_F(ProjectArchive, MovedChunkWritesItsFrameArchives)
{
    const std::string a = folder / "a.cvx";
    saveProject(testing::makeProject(), a);
    auto opened = loadProject(a);
    const auto chunk = opened->loadedChunks().front();
    chunk->loadedFrames();
    chunk->save(folder / "moved/0/chunk.zip");
    EXPECT_TRUE(fs::exists(folder / "moved/0/0/frame.zip"));
}


// ---- the project file's form ----

bool isZipFile(const std::string& path)
{
    return readFile(path).compare(0, 2, "PK") == 0;
}

// The extension decides the form where it is one of the program's own, in
// any letter case and only with four characters; every other name follows
// the "archive" flag, when saving and when opening.
TEST_F(ProjectArchive, FormFollowsTheExtensionAndTheArchiveFlag)
{
    struct Case {
        const char* name;
        bool archive;
        bool zip;
    };
    const Case cases[] = {{"a.CVZ", false, true},  {"b.obz", true, true},   {"c.obz", false, false},
                          {"d.cvzz", true, true},  {"e.cvzz", false, false}, {"f.CVX", true, false},
                          {"g.cvz", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder / c.name;
        TaskSaveProjectParams save;
        save.path = path;
        save.archive = c.archive;
        TaskSaveProject(save).runDocument(testing::makeProject(), ProgressCallback());
        EXPECT_EQ(isZipFile(path), c.zip);
        EXPECT_EQ(fs::exists(folder / (fs::path(c.name).stem().string() + ".files")), !c.zip);

        TaskLoadProjectParams load;
        load.path = path;
        load.archive = c.archive;
        auto opened = Workspace::create();
        TaskLoadProject(load).runDocument(opened, ProgressCallback());
        EXPECT_EQ(opened->chunkCount(), 1u);
        EXPECT_EQ(opened->documentPath().empty(), c.zip);
        EXPECT_EQ(opened->path(), path);
    }
}

TEST_F(ProjectArchive, TemplatePathsAndChunkSelection)
{
    auto workspace = testing::makeProject();
    workspace->addChunk()->setLabel("Second");
    const std::string a = folder / "w/a.obz";
    saveProject(workspace, a);
    EXPECT_EQ(workspace->path(), a);

    // Only the chosen chunk is written, and the workspace keeps its path.
    TaskSaveProjectParams only;
    only.path = folder / "only.obz";
    only.chunks = {1};
    TaskSaveProject(only).runDocument(workspace, ProgressCallback());
    EXPECT_EQ(workspace->path(), a);
    const auto chunks = loadProject(folder / "only.obz")->loadedChunks();
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_EQ(chunks.front()->label(), "Second");

    saveProject(workspace, "{projectfolder}/backup.obz");
    EXPECT_TRUE(isZipFile(folder / "w/backup.obz"));
    EXPECT_EQ(workspace->path(), folder / "w/backup.obz");
}

// Opening completes what a project does not carry of its photos: the image
// size, a label and a sensor of that size; a missing image changes nothing.
TEST_F(ProjectArchive, OpeningCompletesPhotosAndSensors)
{
    const std::string images = folder / "images";
    fs::create_directories(images);
    std::ofstream(images + "/IMG_1.PNG", std::ios::binary) << testing::tinyPng();
    auto workspace = testing::makeProject();
    auto chunk = workspace->loadedChunks().front();
    auto frame = chunk->frames().front();
    auto bare = chunk->addCamera();
    auto labelled = chunk->addCamera();
    labelled->setLabel("kept");
    auto sizeless = chunk->addSensor();
    sizeless->setLabel("body");
    labelled->setSensor(sizeless);
    auto missing = chunk->addCamera();
    missing->setLabel("gone");
    auto pipe = chunk->addCamera();
    ASSERT_EQ(::mkfifo((images + "/pipe.png").c_str(), 0600), 0);
    auto photoOf = [](const std::string& path) {
        auto photo = std::make_shared<Photo>();
        photo->setPath(path);
        MetaData meta;
        meta.set("Exif/Make", "Maker");
        photo->setMeta(meta);
        return photo;
    };
    frame->camera(bare->key())->setPhoto(photoOf(images + "/IMG_1.PNG"));
    frame->camera(labelled->key())->setPhoto(photoOf(images + "/IMG_1.PNG"));
    frame->camera(missing->key())->setPhoto(photoOf(images + "/none.png"));
    // A pipe is no image: opening the project does not wait on it.
    frame->camera(pipe->key())->setPhoto(photoOf(images + "/pipe.png"));
    const std::string path = folder / "p.cvx";
    saveProject(workspace, path);

    auto opened = loadProject(path);
    const auto c = opened->loadedChunks().front();
    const auto f = c->loadedFrameAt(0);
    MetaData meta = f->camera(bare->key())->photo()->meta();
    EXPECT_EQ(meta.get("File/ImageWidth"), "2");
    EXPECT_EQ(meta.get("File/ImageHeight"), "1");
    EXPECT_EQ(meta.get("Exif/Make"), "Maker");
    EXPECT_EQ(c->camera(bare->key())->label(), "IMG_1.PNG");
    ASSERT_TRUE(c->camera(bare->key())->sensor());
    EXPECT_EQ(c->camera(bare->key())->sensor()->width(), 2u);
    EXPECT_EQ(c->camera(bare->key())->sensor()->height(), 1u);

    EXPECT_EQ(c->camera(labelled->key())->label(), "kept");
    ASSERT_TRUE(c->camera(labelled->key())->sensor());
    EXPECT_EQ(c->camera(labelled->key())->sensor()->label(), "body");
    EXPECT_EQ(c->camera(labelled->key())->sensor()->width(), 2u);

    MetaData gone = f->camera(missing->key())->photo()->meta();
    EXPECT_FALSE(gone.contains("File/ImageWidth"));
    EXPECT_EQ(gone.get("Exif/Make"), "Maker");
    EXPECT_EQ(c->camera(missing->key())->label(), "gone");
    MetaData piped = f->camera(pipe->key())->photo()->meta();
    EXPECT_FALSE(piped.contains("File/ImageWidth"));
    EXPECT_EQ(c->camera(pipe->key())->label(), "");
}

} // namespace
} // namespace omb
