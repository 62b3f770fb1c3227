#pragma once
// The table of command types that can be made by name: the name of a
// command's task selects the factory that makes a default command of the
// class (null source) or a copy of a given command. Filled once by the
// application object's constructor, read-only afterwards.

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace omb {

class AbstractCommand;

using CommandFactory = std::function<std::shared_ptr<AbstractCommand>(const AbstractCommand*)>;

struct CommandTypeEntry {
    CommandFactory factory;
    bool extendedOnly = false;
    bool batchJob = false;
};

// Byte-wise ordered name -> entry.
std::map<std::string, CommandTypeEntry>& commandTypes();
// Registers the application's command types.
void registerCommandTypes();
// Keys the factory by the name of a default command it makes; a second
// registration under one name replaces the first.
void registerCommandType(const CommandFactory& factory, bool extendedOnly, bool batchJob);
// Null when the name is not registered (exact, case-sensitive).
const CommandTypeEntry* findCommandType(const std::string& name);
// A default command of the named type; empty when not registered.
std::shared_ptr<AbstractCommand> createCommand(const std::string& name);
// Names of the types offered for batch lists, in key order.
std::vector<std::string> batchCommandNames();
// The title of the named type, or the name itself when not registered.
QString commandTitle(const std::string& name);
// The switch that offers extended-only types for batch lists; off.
bool& extendedMode();

// The factory of one command class: a default command or a copy of source.
template <class C>
std::shared_ptr<AbstractCommand> createCommandOf(const AbstractCommand* source)
{
    if (source) return std::make_shared<C>(static_cast<const C&>(*source));
    return std::make_shared<C>();
}

} // namespace omb
