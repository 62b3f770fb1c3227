// The real program under a virtual display, driven from outside like a user:
// it opens a textured model named on its command line, removes the lighting
// through the File menu and the remove-lighting dialog as a job, and exports
// the model through the File menu and the file dialog. The exported texture
// must differ from the input (read through our image readers) and assimp
// must count the same faces in both models.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "apps/render/testing/virtual_display.h"
#include "base/io/io_test_support.h"
#include "image/any_image.h"
#include "image/io/channel_layout.h"
#include "image/io/image_format.h"
#include "base/testing/outside_tools.h"

extern char** environ;

namespace omb {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using test::haveTool;

// Output of a shell command (standard output only).
std::string capture(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

size_t countOf(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// Polls the condition until it holds or the time is up; an outside process
// offers nothing to block on.
bool waitFor(const std::function<bool()>& condition, std::chrono::seconds limit)
{
    const auto deadline = Clock::now() + limit;
    while (!condition()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

class Child {
public:
    Child(const std::vector<std::string>& args, const std::vector<std::string>& env, const fs::path& output)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (!output.empty()) {
            posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            posix_spawn_file_actions_adddup2(&actions, 1, 2);
        }
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // The given variables replace inherited ones of the same name.
        std::vector<std::string> all(env);
        for (char** e = environ; *e; ++e) {
            const std::string entry(*e);
            const std::string name = entry.substr(0, entry.find('=') + 1);
            bool replaced = false;
            for (const std::string& given : env) replaced = replaced || given.compare(0, name.size(), name) == 0;
            if (!replaced) all.push_back(entry);
        }
        std::vector<char*> envp;
        for (const std::string& e : all) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child()
    {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool started() const { return pid_ > 0; }
    // True once the process has ended; its status in status().
    bool poll()
    {
        if (exited_) return true;
        if (waitpid(pid_, &status_, WNOHANG) == pid_) exited_ = true;
        return exited_;
    }
    int status() const { return status_; }

private:
    pid_t pid_ = -1;
    int status_ = 0;
    bool exited_ = false;
};


// A bumpy textured sheet: a grid of quads over a height field with UVs over
// the whole texture, whose texture is patches of colour times baked shading.
void writeSampleModel(const fs::path& folder)
{
    const int n = 24;
    std::ofstream obj(folder / "sample.obj");
    obj << "mtllib sample.mtl\n";
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            double x = double(i) / n * 2 - 1, y = double(j) / n * 2 - 1;
            double z = 0.4 * std::exp(-3 * (x * x + y * y)) + 0.1 * std::sin(4 * x) * std::cos(3 * y);
            obj << "v " << x << ' ' << y << ' ' << z << "\n";
        }
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) obj << "vt " << double(i) / n << ' ' << double(j) / n << "\n";
    obj << "usemtl skin\n";
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            int a = j * (n + 1) + i + 1, b = a + 1, c = a + n + 2, d = a + n + 1;
            obj << "f " << a << '/' << a << ' ' << b << '/' << b << ' ' << c << '/' << c << "\n";
            obj << "f " << a << '/' << a << ' ' << c << '/' << c << ' ' << d << '/' << d << "\n";
        }
    std::ofstream mtl(folder / "sample.mtl");
    mtl << "newmtl skin\nKd 1 1 1\nmap_Kd sample.png\n";
    QImage texture(256, 256, QImage::Format_RGB888);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const QColor albedo = ((x / 32 + y / 32) % 2) ? QColor(200, 120, 80) : QColor(90, 160, 190);
            const double u = x / 255.0 * 2 - 1, v = 1 - y / 255.0 * 2;
            const double shade = 0.35 + 0.65 * std::clamp(0.5 + 0.5 * u * 0.8 + 0.3 * v, 0.0, 1.0);
            texture.setPixelColor(x, y, QColor(int(albedo.red() * shade), int(albedo.green() * shade),
                                               int(albedo.blue() * shade)));
        }
    texture.save(QString::fromStdString((folder / "sample.png").string()));
}

// The word after the first occurrence of the label; empty when absent.
std::string wordAfter(const std::string& text, const std::string& label)
{
    size_t at = text.find(label);
    if (at == std::string::npos) return {};
    std::istringstream s(text.substr(at + label.size()));
    std::string word;
    s >> word;
    return word;
}

// "Faces:" and "Vertices:" of assimp's report; -1 when absent.
std::pair<long, long> assimpCounts(const fs::path& model)
{
    const std::string report = capture("timeout 120 assimp info '" + model.string() + "' 2>/dev/null");
    const std::string faces = wordAfter(report, "Faces:");
    const std::string vertices = wordAfter(report, "Vertices:");
    return {faces.empty() ? -1 : std::stol(faces), vertices.empty() ? -1 : std::stol(vertices)};
}

any_image readRgb(const fs::path& path)
{
    return readImageFile(path.string(), ChannelLayout::fromPreset(ChannelLayout::PresetRGB), DataType8u);
}

class Desktop {
public:
    explicit Desktop(const std::string& display) : display_(display) {}
    // Every command ends within 30 seconds (a "--sync" waits for the window).
    std::string run(const std::string& xdotoolArgs) const
    {
        return capture("DISPLAY=" + display_ + " timeout 30 xdotool " + xdotoolArgs + " 2>/dev/null");
    }
    // The first visible window whose title matches; empty when none.
    std::string window(const std::string& title) const
    {
        std::string ids = run("search --onlyvisible --name '" + title + "'");
        std::istringstream s(ids);
        std::string first;
        s >> first;
        return first;
    }
    std::string waitWindow(const std::string& title) const
    {
        std::string id;
        waitFor([&] { return !(id = window(title)).empty(); }, std::chrono::seconds(180));
        return id;
    }
    void focus(const std::string& id) const { run("windowfocus --sync " + id); }
    void keys(const std::string& keys) const { run("key --delay 60 " + keys); }
    void type(const std::string& text) const { run("type --delay 20 '" + text + "'"); }

private:
    std::string display_;
};

TEST(Ombrasque, RemovesLightingOfAnImportedModelAndExportsIt)
{
    const fs::path app = fs::path(OMB_APP_BINARY_DIR) / "ombrasque";
    if (!fs::exists(app)) OMB_SKIP_OR_FAIL("the program is not built: " << app);
    for (const char* tool : {"Xvfb", "xdotool", "assimp"})
        if (!haveTool(tool)) OMB_SKIP_OR_FAIL(tool << " is not installed (packages xvfb, xdotool, assimp-utils)");
    test::VirtualDisplay display;
    if (display.name().empty()) OMB_SKIP_OR_FAIL("Xvfb did not start");

    test::ScratchDir scratch;
    const fs::path root = scratch.path();
    fs::create_directories(root / "in");
    fs::create_directories(root / "out");
    fs::create_directories(root / "home");
    writeSampleModel(root / "in");
    // The console pane keeps a copy of what it shows in a log file.
    const fs::path console = root / "console.log";
    fs::create_directories(root / "home/config/Kovrant");
    std::ofstream(root / "home/config/Kovrant/Ombrasque.conf")
        << "[main]\nlog_enable=1\nlog_path=" << console.string() << "\n";
    const fs::path output = root / "ombrasque.log";
    Child child({app.string(), (root / "in" / "sample.obj").string()},
                {"DISPLAY=" + display.name(), "QT_QPA_PLATFORM=xcb", "LIBGL_ALWAYS_SOFTWARE=1",
                 "HOME=" + (root / "home").string(), "XDG_CONFIG_HOME=" + (root / "home/config").string(),
                 "XDG_DATA_HOME=" + (root / "home/data").string(), "XDG_CACHE_HOME=" + (root / "home/cache").string(),
                 "XDG_CURRENT_DESKTOP=", "QT_QPA_PLATFORMTHEME=", "ASAN_OPTIONS=detect_leaks=0"},
                output);
    ASSERT_TRUE(child.started());
    auto log = [&] { return readText(console) + readText(output); };
    Desktop desktop(display.name());
    auto finishedJobs = [&] { return countOf(readText(console), "Finished processing in "); };
    auto waitJobs = [&](size_t n) {
        return waitFor([&] { return finishedJobs() >= n || child.poll(); }, std::chrono::seconds(300));
    };

    const std::string main = desktop.waitWindow("Kovrant Ombrasque");
    ASSERT_FALSE(main.empty()) << log();
    ASSERT_TRUE(waitJobs(1)) << "the import did not finish\n" << log();
    ASSERT_FALSE(child.poll()) << log();
    EXPECT_NE(log().find("ImportModel"), std::string::npos);

    // File > Rozadu Dazidedu... (New, Open, Save, Save As, Import, Export, then it).
    desktop.focus(main);
    desktop.keys("alt+f Down Down Down Down Down Down Return");
    const std::string dialog = desktop.waitWindow("Rozadu Dazidedu");
    ASSERT_FALSE(dialog.empty()) << log();
    desktop.focus(dialog);
    desktop.keys("Return");
    ASSERT_TRUE(waitJobs(2)) << "the remove-lighting job did not finish\n" << log();
    EXPECT_NE(log().find("RemoveLighting"), std::string::npos);

    // File > Export Model..., then the path into the file dialog.
    const fs::path exported = root / "out" / "delit.obj";
    desktop.focus(main);
    desktop.keys("alt+f Down Down Down Down Down Return");
    const std::string files = desktop.waitWindow("Export Model");
    ASSERT_FALSE(files.empty()) << log();
    desktop.focus(files);
    desktop.type(exported.string());
    desktop.keys("Return");
    ASSERT_TRUE(waitJobs(3)) << "the export did not finish\n" << log();
    ASSERT_TRUE(fs::exists(exported)) << log();

    desktop.focus(main);
    desktop.keys("ctrl+q");
    EXPECT_TRUE(waitFor([&] { return child.poll(); }, std::chrono::seconds(60))) << "the program did not quit";
    const std::string text = log();
    EXPECT_EQ(countOf(text, "(exit code 0)"), 0u) << text;
    EXPECT_EQ(text.find("Error: "), std::string::npos) << text;

    // The texture the exported model names, against the input texture.
    const std::string mtl = readText(root / "out" / "delit.mtl");
    const std::string textureName = wordAfter(mtl, "map_Kd");
    ASSERT_FALSE(textureName.empty()) << mtl;
    const any_image input = readRgb(root / "in" / "sample.png");
    const any_image output_texture = readRgb(root / "out" / textureName);
    ASSERT_EQ(output_texture.width(), input.width());
    ASSERT_EQ(output_texture.height(), input.height());
    double difference = 0;
    for (uint64_t y = 0; y < input.height(); ++y) {
        const unsigned char* a = input.rowBytes(y);
        const unsigned char* b = output_texture.rowBytes(y);
        for (uint64_t i = 0; i < input.width() * 3; ++i) difference += std::abs(int(a[i]) - int(b[i]));
    }
    difference /= double(input.width() * input.height() * 3);
    EXPECT_GT(difference, 4.0) << "mean absolute difference of the samples";
    RecordProperty("texture_difference", std::to_string(difference));

    const auto before = assimpCounts(root / "in" / "sample.obj");
    const auto after = assimpCounts(exported);
    EXPECT_GT(before.first, 0);
    EXPECT_EQ(after.first, before.first) << "faces";
    EXPECT_EQ(after.second, before.second) << "vertices";
    RecordProperty("faces", std::to_string(after.first));
    RecordProperty("vertices", std::to_string(after.second));
}

} // namespace
} // namespace omb
