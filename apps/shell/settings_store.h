#pragma once
// The cached, group-prefixed view of the persistent settings through which
// every preference is read and written. Loaded whole once; changes and
// removals are kept in memory and written back by save().

#include <QHash>
#include <QSet>
#include <QSettings>
#include <QString>
#include <QVariant>

namespace omb {

class SettingsStore {
public:
    // The group prefix followed by the key; one trailing "/" is dropped.
    QString fullKey(const QString& key) const;
    // Groups replace each other; a non-empty prefix always ends with "/".
    void setGroup(const QString& prefix);
    void clearGroup();
    const QString& group() const { return prefix_; }

    // The cached value, else the default; the persistent settings are never asked.
    QVariant value(const QString& key, const QVariant& defaultValue = QVariant()) const;
    // Writes nothing that equals the cached value, nor a default of a key not held.
    void setValue(const QString& key, const QVariant& value, const QVariant& defaultValue = QVariant());
    // True when the key or a child of it is cached (exact, case-sensitive).
    bool contains(const QString& key) const;
    // Drops the key and its children; the persistent group goes at the next save.
    void remove(const QString& key);

    void load();
    // Removals first, then changed keys, then sync. A failed save keeps the
    // record of what changed so that the next save tries again; returns false
    // and reports on standard error.
    bool save();

    bool isChanged(const QString& fullKey) const { return changed_.contains(fullKey); }
    bool isRemoved(const QString& fullKey) const { return removed_.contains(fullKey); }
    bool hasPendingChanges() const { return !changed_.isEmpty() || !removed_.isEmpty(); }

private:
    QHash<QString, QVariant> values_;
    QSet<QString> changed_;
    QSet<QString> removed_;
    QString prefix_;
};

// The standard-error lines of a failed settings operation; none for NoError.
// "Permisson denied" is the text users and tools already know.
void reportSettingsStatus(const QString& context, QSettings::Status status, const QString& fileName);

} // namespace omb
