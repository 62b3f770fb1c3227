#include "apps/jobs/background_progress.h"

#include <QMetaObject>

#include <mutex>

#include "apps/mainwindow/main_window.h"

namespace omb {

namespace {

std::mutex listMutex;

std::list<BackgroundProgress::Entry>& entries()
{
    static std::list<BackgroundProgress::Entry> list;
    return list;
}

void notifyMainWindow()
{
    if (MainWindow* w = mainWindow()) QMetaObject::invokeMethod(w, "onBackgroundProgressChanged", Qt::QueuedConnection);
}

} // namespace

BackgroundProgress::BackgroundProgress()
{
    std::lock_guard<std::mutex> lock(listMutex);
    entry_ = entries().insert(entries().end(), Entry{});
}

BackgroundProgress::~BackgroundProgress()
{
    std::lock_guard<std::mutex> lock(listMutex);
    entries().erase(entry_);
}

void BackgroundProgress::progress(double percent) const
{
    bool wasActive;
    {
        std::lock_guard<std::mutex> lock(listMutex);
        wasActive = entry_->active;
        // Moving the node keeps the iterator valid.
        if (!wasActive && percent < 100) entries().splice(entries().end(), entries(), entry_);
        entry_->progress = percent;
        entry_->active = percent < 100;
    }
    if (wasActive || percent < 100) notifyMainWindow();
}

void BackgroundProgress::setStatus(const char* text) const
{
    bool active;
    {
        std::lock_guard<std::mutex> lock(listMutex);
        entry_->status = text ? text : "";
        active = entry_->active;
    }
    if (active) notifyMainWindow();
}

void BackgroundProgress::checkpoint() const
{
    bool wasActive;
    {
        std::lock_guard<std::mutex> lock(listMutex);
        wasActive = entry_->active;
        entry_->active = false;
    }
    if (wasActive) notifyMainWindow();
}

std::vector<BackgroundProgress::Entry> BackgroundProgress::activeEntries()
{
    std::lock_guard<std::mutex> lock(listMutex);
    std::vector<Entry> result;
    for (const Entry& e : entries())
        if (e.active) result.push_back(e);
    return result;
}

} // namespace omb
