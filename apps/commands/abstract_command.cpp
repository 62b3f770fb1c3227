#include "apps/commands/abstract_command.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QLocale>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <stdexcept>

#include "apps/commands/command_registry.h"
#include "apps/jobs/command_progress_worker.h"
#include "apps/jobs/job_manager.h"
#include "apps/jobs/progress.h"
#include "apps/mainwindow/progress_dialog.h"
#include "apps/shell/application.h"
#include "apps/shell/settings_store.h"
#include "apps/widgets/messages.h"
#include "document/chunk.h"
#include "document/workspace/workspace.h"
#include "tasks/abstract_task.h"

namespace omb {

// ---- ParameterItem

void ParameterItem::setLabel(const QString& text)
{
    label = text;
    if (label.endsWith(':')) label.chop(1);
}

void ParameterItem::setOpenFile(const QString& caption, const QString& filter)
{
    isPath = true;
    pathMode = 0;
    pathCaption = caption;
    pathFilter = filter;
}

void ParameterItem::setSaveFile(const QString& caption, const QString& filter)
{
    setOpenFile(caption, filter);
    pathMode = 1;
}

void ParameterItem::setFolder(const QString& caption)
{
    setOpenFile(caption, QString());
    pathMode = 2;
}

void ParameterItem::addChoice(const QString& text, const QVariant& v)
{
    choiceLabels.append(text);
    choiceValues.append(v);
}

void ParameterItem::clearChoices()
{
    choiceLabels.clear();
    choiceValues.clear();
}

QString ParameterItem::choiceLabel(const QVariant& v) const
{
    int i = choiceValues.indexOf(v);
    return i < 0 || i >= choiceLabels.size() ? QString() : choiceLabels[i];
}

QVariant ParameterItem::choiceValue(const QString& text) const
{
    int i = choiceLabels.indexOf(text);
    return i < 0 || i >= choiceValues.size() ? QVariant() : choiceValues[i];
}

QString ParameterItem::displayText() const
{
    if (value.type() == QVariant::Bool)
        return QCoreApplication::translate("BatchJobDialog", value.toBool() ? "Yes" : "No");
    if (!choiceValues.isEmpty()) return choiceLabel(value);
    if (value.type() == QVariant::Int) return QLocale().toString(value.toInt());
    if (value.type() == QVariant::Double) return QString::number(value.toDouble(), 'g', 15);
    return value.toString();
}

// ---- AbstractCommand

QString AbstractCommand::title() const { return QString::fromStdString(name()); }

std::string AbstractCommand::name() const
{
    const AbstractTask* t = task();
    return t ? t->name() : std::string();
}

std::string AbstractCommand::paramsText() const
{
    AbstractTask* t = const_cast<AbstractCommand*>(this)->task();
    return t ? t->params().text() : std::string();
}

void AbstractCommand::writeParams(TaskParamMap& map, bool relativePaths, bool allValues) const
{
    AbstractTask* t = const_cast<AbstractCommand*>(this)->task();
    if (t) t->params().encode(map, relativePaths, allValues);
}

void AbstractCommand::readParams(const TaskParamMap& map, bool relativePaths)
{
    if (AbstractTask* t = task()) t->params().decode(map, relativePaths);
}

std::set<int> AbstractCommand::frames(const std::shared_ptr<Chunk>& chunk) const
{
    return chunk ? chunk->frameKeysAt(frameKeys()) : std::set<int>();
}

void AbstractCommand::run(const std::shared_ptr<Chunk>& chunk, const ProgressCallback& progress)
{
    AbstractTask* t = task();
    if (!t) throw std::runtime_error("Null task");
    switch (t->scope()) {
    case TaskScope::Chunk: t->runChunk(chunk, progress); return;
    case TaskScope::Frame: {
        std::set<int> keys = frames(chunk);
        if (keys.empty() && chunk) keys = chunk->frameKeys();
        t->runFrames(chunk, keys, progress);
        return;
    }
    default: throw std::runtime_error("Not implemented");
    }
}

void AbstractCommand::run(const std::shared_ptr<Workspace>& workspace, const ProgressCallback& progress)
{
    AbstractTask* t = task();
    if (!t) throw std::runtime_error("Null task");
    if (t->scope() != TaskScope::Document) throw std::runtime_error("Not implemented");
    t->runDocument(workspace, progress);
}

bool AbstractCommand::executeOnActiveChunk(const std::shared_ptr<Chunk>& chunk)
{
    prepareRun(ApplicationBase::settings());
    if (!showDialog(chunk)) return false;
    if (!chunk || !chunk->workspace()) return false;
    return executeChunk(chunk);
}

bool AbstractCommand::executeOnWorkspace(const std::shared_ptr<Workspace>& workspace)
{
    prepareRun(ApplicationBase::settings());
    if (!showDialog(workspace)) return false;
    if (!workspace) return false;
    return executeWorkspace(workspace);
}

bool AbstractCommand::executeChunk(const std::shared_ptr<Chunk>& chunk)
{
    logRun();
    submitChunkCommand(chunk, *this);
    return true;
}

bool AbstractCommand::executeWorkspace(const std::shared_ptr<Workspace>& workspace)
{
    logRun();
    submitWorkspaceCommand(workspace, *this);
    return true;
}

void AbstractCommand::logRun() const
{
    std::string text = paramsText();
    std::cout << name();
    if (!text.empty()) std::cout << ": " << text;
    std::cout << std::endl;
}

namespace {

template <class Target>
void timed(AbstractCommand& command, const Target& target, const ProgressCallback& progress)
{
    const auto start = std::chrono::steady_clock::now();
    command.logRun();
    command.run(target, progress);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cout << "Finished processing in " << std::max(0.0, seconds) << " sec" << std::endl;
}

} // namespace

void AbstractCommand::timedRun(const std::shared_ptr<Chunk>& chunk, const ProgressCallback& progress)
{
    timed(*this, chunk, progress);
}

void AbstractCommand::timedRun(const std::shared_ptr<Workspace>& workspace, const ProgressCallback& progress)
{
    timed(*this, workspace, progress);
}

std::shared_ptr<AbstractCommand> AbstractCommand::clone() const
{
    const CommandTypeEntry* entry = findCommandType(name());
    return entry ? entry->factory(this) : nullptr;
}

// ---- entry points and submission

bool runCommandOnChunk(AbstractCommand& command, const std::shared_ptr<Chunk>& chunk)
{
    return runGuarded([&] { return command.executeOnActiveChunk(chunk); });
}

bool runCommandOnWorkspace(AbstractCommand& command, const std::shared_ptr<Workspace>& workspace)
{
    return runGuarded([&] { return command.executeOnWorkspace(workspace); });
}

void runWithProgressDialog(const std::function<void(const ProgressCallback&)>& function)
{
    RunnableProgressWorker worker;
    worker.setFunction(function);
    {
        ProgressDialog dialog(ApplicationBase::mainWindow(), ProgressDialog::Pause | ProgressDialog::Cancel);
        worker.runAsync();
        dialog.execWorker(&worker);
        worker.wait();
    }
    std::cout << "Finished processing in " << worker.elapsed() << " sec (exit code " << (worker.succeeded() ? 1 : 0)
              << ")" << std::endl;
    if (std::exception_ptr e = worker.exception()) std::rethrow_exception(e);
}

void submitChunkCommand(const std::shared_ptr<Chunk>& chunk, AbstractCommand& command)
{
    std::shared_ptr<AbstractCommand> copy = command.canRunAsJob() ? command.clone() : nullptr;
    JobManager* jobs = Application::jobManager();
    if (copy && jobs) {
        auto worker = std::make_unique<CommandProgressWorker>();
        worker->setChunk(copy, chunk);
        jobs->addJob(worker.release());
        return;
    }
    runWithProgressDialog([&command, chunk](const ProgressCallback& progress) { command.run(chunk, progress); });
}

void submitWorkspaceCommand(const std::shared_ptr<Workspace>& workspace, AbstractCommand& command)
{
    std::shared_ptr<AbstractCommand> copy = command.canRunAsJob() ? command.clone() : nullptr;
    JobManager* jobs = Application::jobManager();
    if (copy && jobs) {
        auto worker = std::make_unique<CommandProgressWorker>();
        worker->setWorkspace(copy, workspace);
        jobs->addJob(worker.release());
        return;
    }
    runWithProgressDialog(
        [&command, workspace](const ProgressCallback& progress) { command.run(workspace, progress); });
}

} // namespace omb
