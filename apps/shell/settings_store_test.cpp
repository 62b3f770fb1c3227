#include "apps/shell/settings_store.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>

#include <iostream>
#include <sstream>

#include "apps/shell/application_base.h"
#include "apps/shell/preferences.h"

namespace omb {
namespace {

// Each test starts from an empty persistent store.
class SettingsStoreTest : public testing::Test {
protected:
    void SetUp() override
    {
        QSettings().clear();
        QSettings().sync();
    }
    void TearDown() override { QSettings().clear(); }
};

TEST_F(SettingsStoreTest, GroupsAndFullKeys)
{
    SettingsStore s;
    s.setGroup("main/shortcuts");
    EXPECT_EQ(s.fullKey("copy"), "main/shortcuts/copy");
    s.setGroup("gui/Dialog");
    s.setGroup("x");
    EXPECT_EQ(s.group(), "x/");
    s.clearGroup();
    EXPECT_EQ(s.fullKey("a/"), "a");
}

TEST_F(SettingsStoreTest, DefaultsAreNeverWritten)
{
    SettingsStore s;
    s.setValue("k", 5, 5);
    EXPECT_FALSE(s.contains("k"));
    EXPECT_FALSE(s.hasPendingChanges());
    s.setValue("k", 6, 5);
    EXPECT_EQ(s.value("k", 0).toInt(), 6);
    EXPECT_TRUE(s.isChanged("k"));
    SettingsStore t;
    t.setValue("j", 1);
    ASSERT_TRUE(t.save());
    t.setValue("j", 1, 7);
    EXPECT_FALSE(t.hasPendingChanges());
}

TEST_F(SettingsStoreTest, ContainsAndRemoveAreExactPrefixes)
{
    SettingsStore s;
    s.setValue("gui/Dialog/size", 1);
    s.setValue("gui/Dialog/pos", 2);
    EXPECT_TRUE(s.contains("gui"));
    EXPECT_FALSE(s.contains("gu"));
    EXPECT_FALSE(s.contains("GUI"));
    s.remove("gui/Dialog");
    EXPECT_FALSE(s.contains("gui/Dialog/size"));
    EXPECT_TRUE(s.isRemoved("gui/Dialog"));
}

TEST_F(SettingsStoreTest, SaveRemovesBeforeWritingAndReloads)
{
    {
        QSettings q;
        q.setValue("gui/Dialog/size", 10);
        q.setValue("gui/Dialog/pos", 20);
    }
    SettingsStore s;
    s.load();
    EXPECT_EQ(s.value("gui/Dialog/size").toInt(), 10);
    s.remove("gui/Dialog");
    s.setValue("gui/Dialog/size", 30);
    ASSERT_TRUE(s.save());
    SettingsStore t;
    t.load();
    EXPECT_EQ(t.value("gui/Dialog/size").toInt(), 30);
    EXPECT_FALSE(t.contains("gui/Dialog/pos"));
}

TEST_F(SettingsStoreTest, FailedSaveKeepsChangesAndSaysSo)
{
    // A folder in place of the settings file cannot be written, not even by the superuser.
    QString file = QSettings().fileName();
    QFile::remove(file);
    ASSERT_TRUE(QDir().mkpath(file));
    SettingsStore s;
    s.setValue("main/theme", "light");
    std::ostringstream err;
    std::streambuf* old = std::cerr.rdbuf(err.rdbuf());
    bool saved = s.save();
    std::cerr.rdbuf(old);
    QDir(file).removeRecursively();
    EXPECT_FALSE(saved);
    EXPECT_NE(err.str().find("Can't save settings: Permisson denied\nSettings file: " + file.toStdString()),
              std::string::npos)
        << err.str();
    EXPECT_TRUE(s.isChanged("main/theme"));
    ASSERT_TRUE(s.save());
    SettingsStore t;
    t.load();
    EXPECT_EQ(t.value("main/theme").toString(), "light");
}

TEST_F(SettingsStoreTest, ReportSettingsStatusTexts)
{
    std::ostringstream err;
    std::streambuf* old = std::cerr.rdbuf(err.rdbuf());
    reportSettingsStatus("Can't save settings", QSettings::NoError, "f");
    reportSettingsStatus("Can't save settings", QSettings::FormatError, "f");
    reportSettingsStatus("Can't save settings", QSettings::AccessError, "/x/y.conf");
    std::cerr.rdbuf(old);
    EXPECT_EQ(err.str(), "Can't save settings: Invalid format\nCan't save settings: Permisson denied\n"
                         "Settings file: /x/y.conf\n");
}

TEST_F(SettingsStoreTest, PreferencesRoundTripWritesOnlyChangedKeys)
{
    SettingsStore s;
    Preferences p;
    p.load(s);
    EXPECT_TRUE(p == Preferences());
    p.store(s);
    EXPECT_FALSE(s.hasPendingChanges());
    p.checkUpdates = false;
    p.language = "de";
    p.spaceMouseEnable = true;
    p.store(s);
    EXPECT_EQ(s.value("main/check_updates").userType(), QMetaType::Int);
    EXPECT_EQ(s.value("main/check_updates").toInt(), 0);
    EXPECT_EQ(s.value("main/navigation/space_mouse_enable").userType(), QMetaType::Bool);
    EXPECT_FALSE(s.contains("main/project_compression"));
    Preferences q;
    q.load(s);
    EXPECT_TRUE(q == p);
}

TEST_F(SettingsStoreTest, LogFlagReadsIntegers)
{
    SettingsStore s;
    s.setValue("main/log_enable", "2");
    s.setValue("main/default_model_color", "not a colour");
    Preferences p;
    p.load(s);
    EXPECT_TRUE(p.logEnable);
    EXPECT_FALSE(p.defaultModelColor.isValid());
}

} // namespace
} // namespace omb

namespace omb {
namespace {

TEST_F(SettingsStoreTest, ProxyPasswordIsNeverKeptInTheSettings)
{
    SettingsStore s;
    s.setValue("main/proxy/enable", true);
    s.setValue("main/proxy/user", "anna");
    s.setValue("main/proxy/password", "secret");
    ASSERT_TRUE(s.save());
    SettingsStore loaded;
    loaded.load();
    ProxySettings proxy;
    proxy.load(loaded);
    EXPECT_EQ(proxy.password, "secret");
    proxy.store(loaded);
    ASSERT_TRUE(loaded.save());
    EXPECT_FALSE(QSettings().contains("main/proxy/password"));
    EXPECT_EQ(QSettings().value("main/proxy/user").toString(), "anna");
}

} // namespace
} // namespace omb
