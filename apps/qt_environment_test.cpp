// Every test of this folder runs inside one application object on the
// offscreen platform, with settings and data folders of its own.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cstdlib>
#include <memory>
#include <string>

#include "apps/shell/application.h"
#include "apps/shell/console.h"
#include "base/io/io_test_support.h"

namespace {

class QtEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        folder_ = std::make_unique<omb::test::ScratchDir>();
        const std::string root = folder_->path().string();
        setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        omb::registerResources();
        omb::ApplicationBase::setOrganizationName("Kovrant");
        omb::ApplicationBase::setProductName("Ombrasque");
        omb::ApplicationBase::setDisplayName("Ombrasque");
        omb::ApplicationBase::setApplicationName("Ombrasque");
        omb::ApplicationBase::setVersion(omb::ApplicationVersion{2, 3, 2, 22956});
        app_ = std::make_unique<omb::Application>(argc_, argv_, true);
    }

    void TearDown() override
    {
        app_.reset();
        folder_.reset();
    }

private:
    int argc_ = 1;
    char name_[16] = "apps_tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<omb::test::ScratchDir> folder_;
    std::unique_ptr<omb::Application> app_;
};

const auto* environment = testing::AddGlobalTestEnvironment(new QtEnvironment);

} // namespace

// Qt's platform plugins keep a few objects alive until the process ends.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libqoffscreen.so\nleak:libQt5Gui.so\nleak:libQt5Widgets.so\nleak:libQt5Core.so\n"
           "leak:libfontconfig.so\nleak:libglib-2.0.so\n";
}
