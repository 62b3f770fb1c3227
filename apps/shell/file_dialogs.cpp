#include "apps/shell/file_dialogs.h"

#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>

#include "apps/shell/application_base.h"
#include "apps/shell/settings_store.h"

namespace omb::FileDialogs {

namespace {

struct Memory {
    QHash<QString, QString> folders;
    QString projectFolder;
};

Memory& memory()
{
    static Memory m;
    return m;
}

QString settingsKey(const QString& key) { return "folders/" + (key.isEmpty() ? QString("default") : key); }

void rememberFileFolder(const QString& key, const QString& path)
{
    rememberFolder(key, QFileInfo(path).absolutePath());
}

} // namespace

QString lastFolder(const QString& key)
{
    QString folder = memory().folders.value(key);
    if (folder.isEmpty()) folder = memory().projectFolder;
    if (folder.isEmpty() && ApplicationBase::instance())
        folder = ApplicationBase::settings().value(settingsKey(key), QString()).toString();
    if (folder.isEmpty()) folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return folder;
}

void rememberFolder(const QString& key, const QString& folder)
{
    if (folder.isEmpty()) return;
    memory().folders.insert(key, folder);
    if (ApplicationBase::instance()) ApplicationBase::settings().setValue(settingsKey(key), folder);
}

void setProjectFolder(const QString& folder)
{
    memory().folders.clear();
    memory().projectFolder = folder;
}

void checkSelectedFilter(const QString& filter, QString* selectedFilter)
{
    if (!selectedFilter || selectedFilter->isEmpty()) return;
    if (!filter.split(";;").contains(*selectedFilter)) selectedFilter->clear();
}

QString getOpenFileName(QWidget* parent, const QString& caption, const QString& key, const QString& filter,
                        QString* selectedFilter, QFileDialog::Options options)
{
    checkSelectedFilter(filter, selectedFilter);
    QString path = QFileDialog::getOpenFileName(parent, caption, lastFolder(key), filter, selectedFilter, options);
    if (!path.isNull()) rememberFileFolder(key, path);
    return path;
}

QStringList getOpenFileNames(QWidget* parent, const QString& caption, const QString& key, const QString& filter,
                             QString* selectedFilter, QFileDialog::Options options)
{
    checkSelectedFilter(filter, selectedFilter);
    QStringList paths =
        QFileDialog::getOpenFileNames(parent, caption, lastFolder(key), filter, selectedFilter, options);
    if (!paths.isEmpty()) rememberFileFolder(key, paths.first());
    return paths;
}

QString getSaveFileName(QWidget* parent, const QString& caption, const QString& keyAndName, const QString& filter,
                        QString* selectedFilter, QFileDialog::Options options)
{
    checkSelectedFilter(filter, selectedFilter);
    QStringList parts = keyAndName.split('/', Qt::SkipEmptyParts);
    QString key = parts.value(0);
    QString name = parts.value(1);
    QString start = lastFolder(key);
    if (!name.isEmpty()) start += "/" + name;
    QString chosen = selectedFilter ? *selectedFilter : QString();
    QString path = QFileDialog::getSaveFileName(parent, caption, start, filter, &chosen, options);
    if (selectedFilter) *selectedFilter = chosen;
    if (!path.isNull()) rememberFileFolder(key, path);
    return path;
}

QString imageOpenFilter()
{
    return "All Formats (*.jpg *.jpeg *.jp2 *.j2k *.jxl *.tif *.tiff *.png *.bmp *.exr *.tga *.pgm *.ppm *.dng "
           "*.mpo *.seq *.ara);;All Files (*.*);;JPEG (*.jpg *.jpeg);;JPEG 2000 (*.jp2 *.j2k);;JPEG XL (*.jxl);;"
           "TIFF (*.tif *.tiff);;PNG (*.png);;BMP (*.bmp);;OpenEXR (*.exr);;TARGA (*.tga);;"
           "Portable Bit Map (*.pgm *.ppm);;Digital Negative (*.dng);;Multi-Picture Object (*.mpo);;"
           "Norpix Sequence File (*.seq);;AscTec Thermal Images (*.ara)";
}

QString imageSaveFilter()
{
    return "JPEG (*.jpg);;JPEG 2000 (*.jp2);;JPEG XL (*.jxl);;PNG (*.png);;TIFF (*.tif);;BMP (*.bmp);;"
           "OpenEXR (*.exr);;TARGA (*.tga);;All Files (*.*)";
}

} // namespace omb::FileDialogs
