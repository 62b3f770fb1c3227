#include "apps/commands/abstract_command.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLocale>

#include <iostream>
#include <sstream>

#include "apps/commands/command_registry.h"
#include "apps/commands/command_remove_lighting.h"
#include "apps/jobs/command_progress_worker.h"
#include "apps/shell/application_base.h"
#include "apps/shell/settings_store.h"
#include "document/chunk.h"
#include "document/workspace/workspace.h"
#include "tasks/abstract_task.h"

namespace omb {
namespace {

struct AccountParams : AbstractTaskParams {
    std::string title = "Scan";
    std::string password;
    std::string token;
    std::string name() const override { return "PublishAccount"; }
    TaskScope scope() const override { return TaskScope::Document; }
    void code(TaskParamMap& map, const CodingMode& mode) override
    {
        map.codeString("title", title, "Scan", mode, "Title.");
        map.codeString("password", password, "", mode, "Password.");
        map.codeString("token", token, "", mode, "Token.");
    }
};

struct AccountTask : AbstractTask {
    AccountParams record;
    const AbstractTaskParams& params() const override { return record; }
    AbstractTaskParams& params() override { return record; }
};

struct AccountCommand : AbstractCommand {
    AccountTask account;
    AbstractTask* task() override { return &account; }
};

struct StdoutCapture {
    StdoutCapture() : old(std::cout.rdbuf(buffer.rdbuf())) {}
    ~StdoutCapture() { std::cout.rdbuf(old); }
    std::ostringstream buffer;
    std::streambuf* old;
};

TEST(AbstractCommand, LogsItsParametersWithoutSecrets)
{
    AccountCommand command;
    command.account.record.title = "Quarry";
    command.account.record.password = "hunter2";
    command.account.record.token = "abc123";
    std::string line;
    {
        StdoutCapture capture;
        command.logRun();
        line = capture.buffer.str();
    }
    EXPECT_EQ(line, "PublishAccount: title = Quarry\n");

    AccountCommand plain;
    {
        StdoutCapture capture;
        plain.logRun();
        line = capture.buffer.str();
    }
    EXPECT_EQ(line, "PublishAccount\n");
}

TEST(AbstractCommand, RunsByTaskScopeAndRefusesWhatDoesNotFit)
{
    struct NoTask : AbstractCommand {};
    NoTask none;
    ProgressCallback progress;
    std::shared_ptr<Workspace> doc = Workspace::create();
    std::shared_ptr<Chunk> chunk = doc->addChunk();
    try {
        none.run(chunk, progress);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Null task");
    }
    AccountCommand account; // a workspace task given a chunk
    try {
        account.run(chunk, progress);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Not implemented");
    }
    CommandRemoveLighting frames; // a frame task given the workspace
    EXPECT_THROW(frames.run(doc, progress), std::runtime_error);
    EXPECT_EQ(none.clone(), nullptr);
    EXPECT_EQ(account.clone(), nullptr) << "not registered";
}

TEST(CommandRegistry, MakesRegisteredCommandsByExactName)
{
    std::shared_ptr<AbstractCommand> command = createCommand("RemoveLighting");
    ASSERT_TRUE(command);
    EXPECT_EQ(command->title(), "Rozadu Dazidedu");
    auto& removal = static_cast<CommandRemoveLighting&>(*command);
    EXPECT_EQ(removal.params().ambient_occlusion_multiplier, 1.5);
    EXPECT_EQ(removal.params().internal_blur, 1.5);
    EXPECT_EQ(removal.params().mesh_noise_suppression, 1.0);
    EXPECT_FALSE(removal.params().color_mode);
    EXPECT_FALSE(removal.params().cotangent_weghts);
    EXPECT_TRUE(removal.params().ambient_occlusion_path.empty());
    EXPECT_EQ(createCommand("removelighting"), nullptr);
    EXPECT_EQ(createCommand(""), nullptr);
    EXPECT_EQ(commandTitle("NoSuchCommand"), "NoSuchCommand");
    std::vector<std::string> batch = batchCommandNames();
    EXPECT_TRUE(std::is_sorted(batch.begin(), batch.end()));
}

TEST(CommandRemoveLighting, CopiesAreIndependent)
{
    CommandRemoveLighting source;
    source.params().ambient_occlusion_path = "/data/ao.png";
    source.setFrameKeys({1});
    std::shared_ptr<AbstractCommand> copy = source.clone();
    ASSERT_TRUE(copy);
    auto& clone = static_cast<CommandRemoveLighting&>(*copy);
    EXPECT_EQ(clone.params().ambient_occlusion_path, "/data/ao.png");
    EXPECT_EQ(clone.frameKeys(), (std::set<uint64_t>{1}));
    clone.params().ambient_occlusion_path = "/other.png";
    EXPECT_EQ(source.params().ambient_occlusion_path, "/data/ao.png");
}

TEST(CommandRemoveLighting, ParameterListRoundTripsThroughSinglePrecision)
{
    CommandRemoveLighting command;
    std::vector<ParameterItem*> first = command.parameterList();
    std::vector<ParameterItem*> second = command.parameterList();
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0]->label, "General");
    EXPECT_EQ(second[0]->children.size(), 2u);
    EXPECT_EQ(second[1]->children.size(), 3u);
    EXPECT_TRUE(second[0]->children[1]->isPath);
    second[1]->children[0]->setValue(0.3);
    second[0]->children[0]->setValue(true);
    command.applyParameterList();
    EXPECT_EQ(command.params().internal_blur, 0.30000001192092896);
    EXPECT_TRUE(command.params().color_mode);
}

TEST(CommandRemoveLighting, KeepsTheMultiplierInTheSettings)
{
    SettingsStore& settings = ApplicationBase::settings();
    settings.remove("main/delighting_strength");
    CommandRemoveLighting command;
    command.params().ambient_occlusion_multiplier = 2.25;
    command.loadSettings();
    EXPECT_EQ(command.params().ambient_occlusion_multiplier, 2.25);
    command.saveSettings();
    EXPECT_EQ(settings.value("main/delighting_strength").toDouble(), 2.25);
    CommandRemoveLighting fresh;
    fresh.loadSettings();
    EXPECT_EQ(fresh.params().ambient_occlusion_multiplier, 2.25);
    settings.remove("main/delighting_strength");
}

TEST(CommandRemoveLighting, IsEnabledOnlyForChunksWithATexturedModel)
{
    CommandRemoveLighting command;
    EXPECT_FALSE(command.isEnabled(std::shared_ptr<Chunk>()));
    std::shared_ptr<Workspace> doc = Workspace::create();
    EXPECT_FALSE(command.isEnabled(doc->addChunk()));
}

TEST(ParameterItem, LabelsAndDisplayTexts)
{
    ParameterItem item;
    item.setLabel("Blur:");
    EXPECT_EQ(item.label, "Blur");
    item.setLabel("Ratio::");
    EXPECT_EQ(item.label, "Ratio:");
    struct Case {
        QVariant value;
        bool choices;
        QString text;
    } cases[] = {
        {true, true, "Yes"}, {false, false, "No"}, {2, true, "Two"}, {5, true, ""},
        {1234567, false, QLocale().toString(1234567)}, {0.1, false, "0.1"}, {QString("x"), false, "x"},
    };
    for (const Case& c : cases) {
        ParameterItem p("Item", c.value);
        if (c.choices) {
            p.addChoice("One", 1);
            p.addChoice("Two", 2);
        }
        EXPECT_EQ(p.displayText(), c.text) << c.value.toString().toStdString();
    }
    ParameterItem path;
    path.setSaveFile("Save", "*.obj");
    EXPECT_TRUE(path.isPath);
    EXPECT_EQ(path.pathMode, 1);
    path.setFolder("Folder");
    EXPECT_EQ(path.pathMode, 2);
    EXPECT_TRUE(path.pathFilter.isEmpty());
}

TEST(CommandProgressWorker, NeedsATargetAndFallsBackToTheWorkspace)
{
    auto command = std::make_shared<CommandRemoveLighting>();
    CommandProgressWorker worker;
    try {
        worker.setChunk(command, nullptr);
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Null chunk");
    }
    try {
        worker.setWorkspace(command, nullptr);
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Null document");
    }
    std::shared_ptr<Workspace> doc = Workspace::create();
    std::shared_ptr<Chunk> chunk = doc->addChunk();
    worker.setChunk(command, chunk);
    EXPECT_EQ(worker.chunkKey(), chunk->key());
    doc->removeChunk(chunk->key());
    worker.run();
    ASSERT_TRUE(worker.exception());
    try {
        std::rethrow_exception(worker.exception());
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Not implemented") << "a frame command run on the workspace";
    }
    EXPECT_FALSE(worker.succeeded());
}

} // namespace
} // namespace omb
