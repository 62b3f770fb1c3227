#include "apps/commands/command_registry.h"

#include "apps/commands/abstract_command.h"
#include "apps/commands/command_model.h"
#include "apps/commands/command_remove_lighting.h"

namespace omb {

std::map<std::string, CommandTypeEntry>& commandTypes()
{
    static std::map<std::string, CommandTypeEntry> types;
    return types;
}

bool& extendedMode()
{
    static bool on = false;
    return on;
}

void registerCommandType(const CommandFactory& factory, bool extendedOnly, bool batchJob)
{
    std::shared_ptr<AbstractCommand> temporary = factory(nullptr);
    CommandTypeEntry& entry = commandTypes()[temporary->name()];
    entry.factory = factory;
    entry.extendedOnly = extendedOnly;
    entry.batchJob = batchJob;
}

void registerCommandTypes()
{
    registerCommandType(&createCommandOf<CommandExportModel>, false, true);
    registerCommandType(&createCommandOf<CommandImportModel>, true, false);
    registerCommandType(&createCommandOf<CommandRemoveLighting>, true, true);
}

const CommandTypeEntry* findCommandType(const std::string& name)
{
    auto& types = commandTypes();
    auto it = types.find(name);
    return it == types.end() ? nullptr : &it->second;
}

std::shared_ptr<AbstractCommand> createCommand(const std::string& name)
{
    const CommandTypeEntry* entry = findCommandType(name);
    return entry ? entry->factory(nullptr) : nullptr;
}

std::vector<std::string> batchCommandNames()
{
    std::vector<std::string> names;
    for (const auto& [name, entry] : commandTypes())
        if (entry.batchJob && (!entry.extendedOnly || extendedMode())) names.push_back(name);
    return names;
}

QString commandTitle(const std::string& name)
{
    std::shared_ptr<AbstractCommand> command = createCommand(name);
    return command ? command->title() : QString::fromStdString(name);
}

} // namespace omb
