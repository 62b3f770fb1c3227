#include "apps/shell/settings_store.h"

#include <iostream>

namespace omb {

QString SettingsStore::fullKey(const QString& key) const
{
    QString full = prefix_ + key;
    if (full.endsWith('/')) full.chop(1);
    return full;
}

void SettingsStore::setGroup(const QString& prefix)
{
    prefix_ = prefix;
    if (!prefix_.isEmpty() && !prefix_.endsWith('/')) prefix_ += '/';
}

void SettingsStore::clearGroup() { prefix_.clear(); }

QVariant SettingsStore::value(const QString& key, const QVariant& defaultValue) const
{
    auto it = values_.constFind(fullKey(key));
    return it == values_.constEnd() ? defaultValue : it.value();
}

void SettingsStore::setValue(const QString& key, const QVariant& value, const QVariant& defaultValue)
{
    QString full = fullKey(key);
    auto it = values_.find(full);
    if (it != values_.end()) {
        if (it.value() == value) return;
        it.value() = value;
    } else {
        if (value == defaultValue) return;
        values_.insert(full, value);
    }
    changed_.insert(full);
    removed_.remove(full);
}

bool SettingsStore::contains(const QString& key) const
{
    QString full = fullKey(key);
    QString child = full + '/';
    for (auto it = values_.constBegin(); it != values_.constEnd(); ++it) {
        if (it.key() == full || it.key().startsWith(child)) return true;
    }
    return false;
}

void SettingsStore::remove(const QString& key)
{
    QString full = fullKey(key);
    QString child = full + '/';
    for (auto it = values_.begin(); it != values_.end();) {
        if (it.key() == full || it.key().startsWith(child)) {
            changed_.remove(it.key());
            it = values_.erase(it);
        } else {
            ++it;
        }
    }
    removed_.insert(full);
}

void SettingsStore::load()
{
    QSettings settings;
    settings.setFallbacksEnabled(false);
    const QStringList keys = settings.allKeys();
    for (const QString& key : keys) {
        values_.insert(key, settings.value(key));
        changed_.remove(key);
        removed_.remove(key);
    }
}

bool SettingsStore::save()
{
    QSettings settings;
    settings.setFallbacksEnabled(false);
    for (const QString& key : qAsConst(removed_)) settings.remove(key);
    for (const QString& key : qAsConst(changed_)) {
        auto it = values_.constFind(key);
        if (it != values_.constEnd()) settings.setValue(key, it.value());
    }
    settings.sync();
    QSettings::Status status = settings.status();
    if (status == QSettings::NoError) {
        changed_.clear();
        removed_.clear();
        return true;
    }
    reportSettingsStatus("Can't save settings", status, settings.fileName());
    std::cerr << "Unsaved settings are kept and will be written at the next save" << std::endl;
    return false;
}

void reportSettingsStatus(const QString& context, QSettings::Status status, const QString& fileName)
{
    if (status == QSettings::NoError) return;
    const char* message = status == QSettings::AccessError   ? "Permisson denied"
                          : status == QSettings::FormatError ? "Invalid format"
                                                             : "Unexpected error";
    std::cerr << context.toStdString() << ": " << message << std::endl;
    if (status == QSettings::AccessError) std::cerr << "Settings file: " << fileName.toStdString() << std::endl;
}

} // namespace omb
