#include "apps/commands/command_model.h"

#include <gtest/gtest.h>

#include "apps/commands/command_registry.h"
#include "document/chunk.h"
#include "document/workspace/workspace.h"

namespace omb {
namespace {

TEST(CommandModel, FiltersNameEveryReadableAndWritableFormat)
{
    for (const QString& filter : {modelOpenFilter(), modelSaveFilter()}) {
        const QStringList entries = filter.split(";;");
        ASSERT_GE(entries.size(), 4) << filter.toStdString();
        EXPECT_TRUE(entries[0].startsWith("All Formats (")) << filter.toStdString();
        for (const char* pattern : {"*.obj", "*.ply", "*.glb"}) EXPECT_TRUE(entries[0].contains(pattern));
        EXPECT_TRUE(filter.contains("Wavefront OBJ (*.obj)")) << filter.toStdString();
    }
}

TEST(CommandModel, RegisteredCopiesKeepTheirPaths)
{
    for (const char* name : {"ImportModel", "ExportModel"}) {
        std::shared_ptr<AbstractCommand> command = createCommand(name);
        ASSERT_TRUE(command) << name;
        EXPECT_EQ(command->scope(), 1);
    }
    CommandExportModel exportCommand;
    exportCommand.params().path = "/out/model.obj";
    std::shared_ptr<AbstractCommand> copy = exportCommand.clone();
    ASSERT_TRUE(copy);
    auto& exported = static_cast<CommandExportModel&>(*copy);
    EXPECT_EQ(exported.params().path, "/out/model.obj");
    exported.params().path = "/elsewhere.ply";
    EXPECT_EQ(exportCommand.params().path, "/out/model.obj");
    EXPECT_EQ(exportCommand.title(), "Export Model");
    EXPECT_EQ(CommandImportModel().title(), "Import Model");

    std::shared_ptr<Workspace> doc = Workspace::create();
    EXPECT_FALSE(exportCommand.isEnabled(doc->addChunk())) << "nothing to export";
    EXPECT_FALSE(exportCommand.isEnabled(std::shared_ptr<Chunk>()));
}

} // namespace
} // namespace omb
