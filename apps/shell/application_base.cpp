#include "apps/shell/application_base.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QMainWindow>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QPalette>
#include <QStandardPaths>
#include <QTranslator>
#include <QWidget>

#include <clocale>
#include <cstdio>
#include <iostream>
#include <typeinfo>

#include "apps/shell/console.h"
#include "apps/shell/crash_reporter.h"
#include "apps/shell/settings_store.h"
#include "apps/shell/theme.h"
#include "apps/widgets/messages.h"
#include "base/log_capture.h"

namespace omb {

namespace {

struct Identity {
    QString organizationName;
    QString applicationName;
    QString productName;
    QString displayName;
    QString creditsText;
    QString homePageUrl;
    QString downloadsPageUrl;
    QString updateInfoUrl;
    QString crashReportUrl;
    ApplicationVersion version;
    bool professional = false;
    QString defaultThemeName = "classic";
    bool highDpiScaling = true;
};

Identity& identity()
{
    static Identity id;
    return id;
}

ApplicationBase* theInstance = nullptr;

void messageHandler(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    std::string line = text.toUtf8().toStdString();
    switch (type) {
    case QtDebugMsg:
    case QtInfoMsg: std::cout << line << std::endl; break;
    case QtWarningMsg:
    case QtCriticalMsg:
    case QtFatalMsg: std::cerr << line << std::endl; break;
    default: std::cerr << "Unexpected: " << line << std::endl; break;
    }
}

// Reports an exception that escaped event delivery and lets the event loop
// go on: the user sees the same messages as for a failed job.
template <class Base>
class DerivedApplication : public Base {
public:
    DerivedApplication(int& argc, char** argv) : Base(argc, argv) {}

    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return Base::notify(receiver, event);
        } catch (const std::exception& e) {
            std::cerr << "Error sending " << typeid(*event).name() << " to "
                      << (receiver ? typeid(*receiver).name() : "null") << ": " << e.what() << std::endl;
            postExceptionReport(e);
        } catch (...) {
            std::cerr << "Error sending " << typeid(*event).name() << " to "
                      << (receiver ? typeid(*receiver).name() : "null") << ": unknown exception" << std::endl;
            postErrorReport("Unexpected error");
        }
        return false;
    }
};

void applyProxySettings(const ProxySettings& p)
{
    if (p.enabled && p.useSystemSettings) {
        QNetworkProxyFactory::setUseSystemConfiguration(true);
        return;
    }
    QNetworkProxyFactory::setUseSystemConfiguration(false);
    QNetworkProxy proxy;
    if (p.enabled) {
        proxy.setType(p.host.startsWith("socks5") ? QNetworkProxy::Socks5Proxy : QNetworkProxy::HttpProxy);
        proxy.setHostName(p.host);
        proxy.setPort(static_cast<quint16>(p.port));
        proxy.setUser(p.user);
        proxy.setPassword(p.password);
    } else {
        proxy.setType(QNetworkProxy::NoProxy);
    }
    QNetworkProxy::setApplicationProxy(proxy);
}

} // namespace

void ProxySettings::load(SettingsStore& s)
{
    enabled = s.value("main/proxy/enable", enabled).toBool();
    host = s.value("main/proxy/host", host).toString();
    port = s.value("main/proxy/port", port).toInt();
    user = s.value("main/proxy/user", user).toString();
    password = s.value("main/proxy/password", password).toString();
    useSystemSettings = s.value("main/proxy/use_system_settings", useSystemSettings).toBool();
    // A password in the settings file is readable by anyone who can read the
    // file: use it for this run, but do not keep it there.
    if (s.contains("main/proxy/password")) s.remove("main/proxy/password");
}

void ProxySettings::store(SettingsStore& s) const
{
    ProxySettings d;
    s.setValue("main/proxy/enable", enabled, d.enabled);
    s.setValue("main/proxy/host", host, d.host);
    s.setValue("main/proxy/port", port, d.port);
    s.setValue("main/proxy/user", user, d.user);
    s.setValue("main/proxy/use_system_settings", useSystemSettings, d.useSystemSettings);
}

ApplicationBase::ApplicationBase(int& argc, char** argv, bool gui)
{
    qInstallMessageHandler(messageHandler);
    if (gui && identity().highDpiScaling) {
        QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
        QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
        QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    }
    if (gui) app_ = std::make_unique<DerivedApplication<QApplication>>(argc, argv);
    else app_ = std::make_unique<DerivedApplication<QCoreApplication>>(argc, argv);
    QCoreApplication::setOrganizationName(identity().organizationName);
    QCoreApplication::setApplicationName(identity().applicationName);

    setCrashReportVendor(identity().organizationName.toStdString());
    setCrashReportProductName(identity().applicationName.toStdString());
    const ApplicationVersion& v = identity().version;
    setCrashReportVersion(v.major, v.minor, v.patch, v.build);
    setCrashReportServerUrl(identity().crashReportUrl.toStdString());
    installCrashReporter();

    theInstance = this;
    utf8::installCodec(&codec_);

    std::setlocale(LC_NUMERIC, "C");
    QLocale c(QLocale::C, QLocale::AnyCountry);
    c.setNumberOptions(QLocale::DefaultNumberOptions);
    QLocale::setDefault(c);

    settings_ = std::make_unique<SettingsStore>();
    settings_->load();

    // Captured text also goes to the crash log.
    setCrashLogAppend(&crashLogAppend);
    stdout_ = std::make_unique<OutputInterceptor>();
    stdout_->captured.connect(
        [this](const std::string& text) { emit outputReceived(QString::fromStdString(text), 0); });
    stdout_->intercept(std::cout, true, false);
    stderr_ = std::make_unique<OutputInterceptor>();
    stderr_->captured.connect(
        [this](const std::string& text) { emit outputReceived(QString::fromStdString(text), 1); });
    stderr_->intercept(std::cerr, true, false);

    if (gui) {
        Theme::init();
        QString name = settings_->value("main/theme", identity().defaultThemeName).toString();
        Theme* t = Theme::create(name);
        if (!t) t = Theme::create("classic");
        setTheme(t);
    }

    proxy_.load(*settings_);
    applyProxySettings(proxy_);
}

ApplicationBase::~ApplicationBase()
{
    proxy_.store(*settings_);
    settings_->save();
    removeTranslators();
    stdout_.reset();
    stderr_.reset();
    setCrashLogAppend(nullptr);
    theme_.reset();
    app_.reset();
    if (utf8::installedCodec() == &codec_) utf8::installCodec(nullptr);
    theInstance = nullptr;
}

ApplicationBase* ApplicationBase::instance() { return theInstance; }
SettingsStore& ApplicationBase::settings() { return *theInstance->settings_; }

QMainWindow* ApplicationBase::mainWindow()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
    const auto widgets = QApplication::topLevelWidgets();
    for (QWidget* w : widgets)
        if (auto* mw = qobject_cast<QMainWindow*>(w)) return mw;
    return nullptr;
}

void ApplicationBase::setOrganizationName(const QString& name) { identity().organizationName = name; }
QString ApplicationBase::organizationName() { return identity().organizationName; }
void ApplicationBase::setApplicationName(const QString& name) { identity().applicationName = name; }
QString ApplicationBase::applicationName() { return identity().applicationName; }
void ApplicationBase::setProductName(const QString& name) { identity().productName = name; }
QString ApplicationBase::productName() { return identity().productName; }
void ApplicationBase::setDisplayName(const QString& name) { identity().displayName = name; }
QString ApplicationBase::displayName() { return identity().displayName; }
QString ApplicationBase::fullName() { return identity().organizationName + " " + identity().displayName; }
void ApplicationBase::setCreditsText(const QString& text) { identity().creditsText = text; }
QString ApplicationBase::creditsText() { return identity().creditsText; }
void ApplicationBase::setHomePageUrl(const QString& url) { identity().homePageUrl = url; }
QString ApplicationBase::homePageUrl() { return identity().homePageUrl; }
void ApplicationBase::setDownloadsPageUrl(const QString& url) { identity().downloadsPageUrl = url; }
QString ApplicationBase::downloadsPageUrl() { return identity().downloadsPageUrl; }
void ApplicationBase::setUpdateInfoUrl(const QString& url) { identity().updateInfoUrl = url; }
QString ApplicationBase::updateInfoUrl() { return identity().updateInfoUrl; }
void ApplicationBase::setCrashReportUrl(const QString& url) { identity().crashReportUrl = url; }
QString ApplicationBase::crashReportUrl() { return identity().crashReportUrl; }
void ApplicationBase::setVersion(const ApplicationVersion& version) { identity().version = version; }
ApplicationVersion ApplicationBase::version() { return identity().version; }

QString ApplicationBase::versionText()
{
    const ApplicationVersion& v = identity().version;
    return QString("%1.%2.%3 build %4").arg(v.major).arg(v.minor).arg(v.patch).arg(v.build);
}

QString ApplicationBase::bitnessText() { return QString::number(sizeof(void*) * 8) + " bit"; }
void ApplicationBase::setProfessional(bool on) { identity().professional = on; }
bool ApplicationBase::isProfessional() { return identity().professional; }
void ApplicationBase::setDefaultThemeName(const QString& name) { identity().defaultThemeName = name; }
QString ApplicationBase::defaultThemeName() { return identity().defaultThemeName; }
void ApplicationBase::setHighDpiScaling(bool on) { identity().highDpiScaling = on; }
bool ApplicationBase::highDpiScaling() { return identity().highDpiScaling; }
bool ApplicationBase::updateCheckEnabled() { return true; }

Theme* ApplicationBase::theme() { return theInstance ? theInstance->theme_.get() : nullptr; }

void ApplicationBase::setTheme(Theme* theme)
{
    if (!theme || !theInstance) return;
    theInstance->theme_.reset(theme);
    theme->apply();
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        const auto widgets = QApplication::topLevelWidgets();
        for (QWidget* w : widgets) QCoreApplication::postEvent(w, new QEvent(QEvent::LanguageChange));
    }
    theInstance->updateConsoleColors();
    emit theInstance->themeChanged();
}

QString ApplicationBase::themeSettingsGroup() { return theme() ? theme()->settingsGroup() : QString("main"); }
QString ApplicationBase::themeImagePath() { return theme() ? theme()->imagePath() : QString(":/resources/images"); }
int ApplicationBase::themeLargeIconSize() { return theme() ? theme()->largeIconSize() : 32; }
int ApplicationBase::themeSmallIconSize() { return theme() ? theme()->smallIconSize() : 16; }
QList<int> ApplicationBase::themeIconSizes() { return theme() ? theme()->iconSizes() : QList<int>{16, 32}; }

void ApplicationBase::updateConsoleColors()
{
    Theme* t = theme();
    if (!t) return;
    QPalette palette = QGuiApplication::palette();
    QString name = t->name();
    ConsoleStyle style;
    if (name == "dark" || name == "light") {
        style.background = palette.color(name == "dark" ? QPalette::Mid : QPalette::Base);
        style.border = QColor(Qt::transparent);
        style.highlight = palette.color(QPalette::Highlight);
        style.normalText = palette.color(QPalette::Text);
        style.errorText = QColor(163, 21, 21, 255);
        style.secondaryText = palette.color(QPalette::Text);
        style.accentText = palette.color(QPalette::Link);
    } else if (name != "classic") {
        return;
    }
    setConsoleStyle(style);
}

void ApplicationBase::setLanguage(const QString& code)
{
    QDir dir(applicationFolderPath("lang"));
    const QStringList entries = dir.entryList(QStringList() << QString("*_%1.qm").arg(code), QDir::NoFilter,
                                              QDir::Unsorted);
    removeTranslators();
    if (!theInstance) return;
    for (const QString& entry : entries) {
        auto* translator = new QTranslator(theInstance);
        if (translator->load(dir.absoluteFilePath(entry))) {
            theInstance->translators_.push_back(translator);
            QCoreApplication::installTranslator(translator);
        } else {
            delete translator;
        }
    }
}

QStringList ApplicationBase::availableLanguages()
{
    QDir dir(applicationFolderPath("lang"));
    QStringList result;
    const QStringList entries = dir.entryList(QStringList() << "*_*.qm", QDir::NoFilter, QDir::Unsorted);
    for (QString name : entries) {
        name = name.left(name.lastIndexOf('.'));
        name = name.mid(name.indexOf('_') + 1);
        if (!result.contains(name)) result << name;
    }
    return result;
}

void ApplicationBase::removeTranslators()
{
    if (!theInstance) return;
    for (QTranslator* t : theInstance->translators_) QCoreApplication::removeTranslator(t);
    theInstance->translators_.clear();
}

QString ApplicationBase::applicationFolderPath(const QString& subfolder)
{
    QString path = QCoreApplication::applicationDirPath();
    if (!path.isEmpty() && !subfolder.isEmpty()) path += "/" + subfolder;
    return path;
}

QStringList ApplicationBase::dataFolders(const QString& subfolder, bool create)
{
    QStringList result;
    QString app = applicationFolderPath(subfolder);
    if (QFileInfo::exists(app)) result << app;
    QString first = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    QString second = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/data/" +
                     organizationName() + "/" + applicationName();
    QStringList candidates;
    if (!first.isEmpty()) candidates << first;
    if (second != first) candidates << second;
    for (int i = 0; i < candidates.size(); ++i) {
        QString path = candidates[i] + "/" + subfolder;
        if (i == 0 && create && !QFileInfo::exists(path)) QDir().mkpath(path);
        if (QFileInfo::exists(path)) result << path;
    }
    return result;
}

QStringList ApplicationBase::findDataFiles(const QString& subfolder, const QString& patterns, bool create)
{
    QStringList result;
    const QStringList filters = patterns.split(' ');
    for (const QString& folder : dataFolders(subfolder, create)) {
        QDir dir(folder);
        for (const QString& entry : dir.entryList(filters, QDir::Files | QDir::NoSymLinks, QDir::Unsorted))
            result << dir.absoluteFilePath(entry);
    }
    return result;
}

} // namespace omb
