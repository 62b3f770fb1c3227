#pragma once
// The one application core: the Qt application object, the static identity
// of the program, its settings store, theme, translators and the capture of
// standard output and standard error.

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

#include "apps/shell/qt_utf8_codec.h"

class QCoreApplication;
class QMainWindow;
class QTranslator;
class QWidget;

namespace omb {

class SettingsStore;
class Theme;
class OutputInterceptor;

struct ApplicationVersion {
    int major = -1;
    int minor = -1;
    int patch = -1;
    int build = -1;
};

struct ProxySettings {
    bool enabled = false;
    QString host;
    int port = 3128;
    QString user;
    QString password;
    bool useSystemSettings = true;

    // Reads the keys of "main/proxy/"; a plain password left by an older
    // version is read once and removed from the settings.
    void load(SettingsStore& store);
    // Writes every key but the password, which is never stored.
    void store(SettingsStore& store) const;
};

class ApplicationBase : public QObject {
    Q_OBJECT
public:
    ApplicationBase(int& argc, char** argv, bool gui);
    ~ApplicationBase() override;

    static ApplicationBase* instance();
    static SettingsStore& settings();
    // The first top-level QMainWindow, or null.
    static QMainWindow* mainWindow();

    static void setOrganizationName(const QString& name);
    static QString organizationName();
    static void setApplicationName(const QString& name);
    static QString applicationName();
    static void setProductName(const QString& name);
    static QString productName();
    static void setDisplayName(const QString& name);
    static QString displayName();
    static QString fullName();
    static void setCreditsText(const QString& text);
    static QString creditsText();
    static void setHomePageUrl(const QString& url);
    static QString homePageUrl();
    static void setDownloadsPageUrl(const QString& url);
    static QString downloadsPageUrl();
    static void setUpdateInfoUrl(const QString& url);
    static QString updateInfoUrl();
    static void setCrashReportUrl(const QString& url);
    static QString crashReportUrl();
    static void setVersion(const ApplicationVersion& version);
    static ApplicationVersion version();
    static QString versionText();
    static QString bitnessText();
    static void setProfessional(bool on);
    static bool isProfessional();
    static void setDefaultThemeName(const QString& name);
    static QString defaultThemeName();
    static void setHighDpiScaling(bool on);
    static bool highDpiScaling();
    static bool updateCheckEnabled();

    static Theme* theme();
    // Takes ownership; null is ignored.
    static void setTheme(Theme* theme);
    static QString themeSettingsGroup();
    static QString themeImagePath();
    static int themeLargeIconSize();
    static int themeSmallIconSize();
    static QList<int> themeIconSizes();

    static void setLanguage(const QString& code);
    static QStringList availableLanguages();
    static void removeTranslators();

    static QString applicationFolderPath(const QString& subfolder);
    static QStringList dataFolders(const QString& subfolder, bool create);
    static QStringList findDataFiles(const QString& subfolder, const QString& patterns, bool create);

    // Program, platform, processor and memory lines on standard output.
    static void printSystemReport();

    OutputInterceptor* stdoutInterceptor() const { return stdout_.get(); }
    OutputInterceptor* stderrInterceptor() const { return stderr_.get(); }

    const ProxySettings& proxySettings() const { return proxy_; }

signals:
    // Captured output: type 0 standard output, 1 standard error; emitted on
    // the thread that flushed.
    void outputReceived(QString log, int stream_type);
    void themeChanged();

protected:
    virtual void updateConsoleColors();

private:
    QtUtf8Codec codec_;
    std::unique_ptr<QCoreApplication> app_;
    std::unique_ptr<SettingsStore> settings_;
    std::unique_ptr<Theme> theme_;
    std::unique_ptr<OutputInterceptor> stdout_;
    std::unique_ptr<OutputInterceptor> stderr_;
    std::vector<QTranslator*> translators_;
    ProxySettings proxy_;
};

} // namespace omb
