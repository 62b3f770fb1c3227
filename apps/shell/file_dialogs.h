#pragma once
// Open and save dialogs that remember, per purpose key, the folder last chosen.

#include <QFileDialog>
#include <QString>
#include <QStringList>

class QWidget;

namespace omb::FileDialogs {

QString getOpenFileName(QWidget* parent, const QString& caption, const QString& key, const QString& filter,
                        QString* selectedFilter = nullptr, QFileDialog::Options options = {});
QStringList getOpenFileNames(QWidget* parent, const QString& caption, const QString& key, const QString& filter,
                             QString* selectedFilter = nullptr, QFileDialog::Options options = {});
// keyAndName is a key, "/" and a suggested file name, or a bare key.
QString getSaveFileName(QWidget* parent, const QString& caption, const QString& keyAndName, const QString& filter,
                        QString* selectedFilter = nullptr, QFileDialog::Options options = {});

// First of: the folder remembered for the key in this run, the project
// folder, the setting "folders/<key or default>", the documents folder.
QString lastFolder(const QString& key);
void rememberFolder(const QString& key, const QString& folder);
// Forgets the remembered folders and sets the project folder.
void setProjectFolder(const QString& folder);
// Clears *selectedFilter unless it is one of the ";;"-separated filter entries.
void checkSelectedFilter(const QString& filter, QString* selectedFilter);

QString imageOpenFilter();
QString imageSaveFilter();

} // namespace omb::FileDialogs
