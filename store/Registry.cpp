#include "store/Registry.h"

#include "platform/PlatformError.h"
#include "store/HiveFile.h"
#include "store/HiveKeys.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <sys/stat.h>
#include <utility>

namespace
{

std::shared_ptr<Hive> CurrentHive()
{
    return HiveFile(TRegistry::HivePath()).Read();
}

HiveKey *OpenKeyIn(HiveKey &root, const QString &openPath)
{
    // Null stands both for no open key and for one that is gone; the value helpers below accept
    // it.
    return openPath.isEmpty() ? nullptr : FindKey(root, KeyNames(openPath));
}

const HiveValue *ValueIn(HiveKey *key, const QString &name)
{
    return key ? FindValue(*key, name) : nullptr;
}

QString StringValue(HiveKey *key, const QString &name)
{
    const HiveValue *value = ValueIn(key, name);
    // Emptiness is tested before the type, so an empty value of any type reads as "" instead of
    // failing.
    if (!value || value->Data.isEmpty())
        return QString();
    if (value->Type != RegSz && value->Type != RegExpandSz)
        throw EPlatformError(QStringLiteral("Invalid data type for '%1'").arg(name));
    // Without a zero byte indexOf gives -1 and the whole data is the text; the bytes "ab\0c" give
    // "ab".
    const qsizetype end = value->Data.indexOf('\0');
    return QString::fromUtf8(end < 0 ? value->Data : value->Data.first(end));
}

int IntegerValue(HiveKey *key, const QString &name)
{
    const HiveValue *value = ValueIn(key, name);
    // The size is tested before the type: five bytes of text report failed data, three bytes of
    // text a wrong type.
    if (!value || value->Data.size() > 4)
        throw EPlatformError(QStringLiteral("Failed to get data for '%1'").arg(name));
    if (value->Type != RegDword)
        throw EPlatformError(QStringLiteral("Invalid data type for '%1'").arg(name));
    // The stored bits are taken as signed, so ffffffff reads as -1.
    return int(DwordOf(value->Data));
}

// details: why the save was refused, when it was.
[[noreturn]] void ThrowNotSet(const QString &name, const QString &details = QString())
{
    throw EPlatformError(QStringLiteral("Failed to set data for '%1'").arg(name), details);
}

void StoreValue(HiveKey *key, HiveValue value, const QString &notOpened)
{
    if (!key || !StorableName(value.Name))
        ThrowNotSet(value.Name, key ? QString() : notOpened);
    SetValue(*key, std::move(value));
}

} // namespace

bool TRegistry::OpenKey(const QString &key, bool canCreate)
{
    CloseKey();
    const QStringList names = KeyNames(key);
    if (names.isEmpty())
        return false;
    bool opened = FindKey(CurrentHive()->Root, names) != nullptr;
    if (!opened && canCreate) {
        try {
            HiveFile(HivePath()).Change([&](Hive &hive) {
                if (FindKey(hive.Root, names))
                    return false;
                CreateKey(hive.Root, names);
                return true;
            });
            opened = true;
        } catch (const HiveNotSaved &notSaved) {
            NotOpened = notSaved.why();
        }
    }
    if (opened)
        OpenPath = key;
    return opened;
}

void TRegistry::CloseKey()
{
    OpenPath.clear();
    NotOpened.clear();
}

bool TRegistry::ValueExists(const QString &name) const
{
    // The named pointer keeps the hive alive while the key and value found inside it are in use.
    const auto hive = CurrentHive();
    return ValueIn(OpenKeyIn(hive->Root, OpenPath), name) != nullptr;
}

QString TRegistry::ReadString(const QString &name) const
{
    const auto hive = CurrentHive();
    return StringValue(OpenKeyIn(hive->Root, OpenPath), name);
}

int TRegistry::ReadInteger(const QString &name) const
{
    const auto hive = CurrentHive();
    return IntegerValue(OpenKeyIn(hive->Root, OpenPath), name);
}

void TRegistry::WriteString(const QString &name, const QString &value)
{
    Change([&](RegistryChange &values) { values.WriteString(name, value); });
}

void TRegistry::WriteInteger(const QString &name, int value)
{
    Change([&](RegistryChange &values) { values.WriteInteger(name, value); });
}

void TRegistry::Change(const std::function<void(RegistryChange &)> &change)
{
    // Without an open key there is nothing to lock or save: its writes fail as they come.
    if (OpenPath.isEmpty()) {
        RegistryChange values(nullptr, NotOpened);
        change(values);
        return;
    }
    QString firstWritten;
    try {
        HiveFile(HivePath()).Change([&](Hive &hive) {
            RegistryChange values(OpenKeyIn(hive.Root, OpenPath));
            change(values);
            firstWritten = values.FirstWritten;
            return values.Written;
        });
    } catch (const HiveNotSaved &notSaved) {
        ThrowNotSet(firstWritten, notSaved.why());
    }
}

void TRegistry::OpenKeyAndChange(const QString &key,
                                 const std::function<void(RegistryChange &)> &change)
{
    CloseKey();
    const QStringList names = KeyNames(key);
    QString firstWritten;
    try {
        HiveFile(HivePath()).Change([&](Hive &hive) {
            HiveKey *open = FindKey(hive.Root, names);
            const bool created = !open && !names.isEmpty();
            if (created)
                open = &CreateKey(hive.Root, names);
            RegistryChange values(open);
            change(values);
            firstWritten = values.FirstWritten;
            return created || values.Written;
        });
    } catch (const HiveNotSaved &notSaved) {
        ThrowNotSet(firstWritten, notSaved.why());
    }
    if (!names.isEmpty())
        OpenPath = key;
}

bool TRegistry::DeleteKey(const QString &key)
{
    const QStringList names = KeyNames(key);
    QString path;
    try {
        path = HivePath();
    } catch (const EPlatformError &) {
        return false; // no settings folder, so no key to delete
    }
    // Nothing there, nothing to delete. A file that is there but cannot even be looked at goes
    // on to fail as it does for every other operation.
    struct stat status;
    if (names.isEmpty() || (::lstat(QFile::encodeName(path).constData(), &status) != 0 &&
                            (errno == ENOENT || errno == ENOTDIR)))
        return false;
    try {
        return HiveFile(path).Change([&](Hive &hive) { return RemoveKey(hive, names); }, true);
    } catch (const HiveNotSaved &notSaved) {
        throw EPlatformError(
            QStringLiteral("Settings file %1 could not be cleared; it was left as it was")
                .arg(path),
            notSaved.why());
    }
}

namespace
{
QString ConfigFolder; // in place of ~/.config when set
} // namespace

void TRegistry::UseConfigFolder(const QString &folder)
{
    ConfigFolder = folder;
}

QString TRegistry::HivePath()
{
    // A relative XDG_CONFIG_HOME is to be ignored, and a home that is not an absolute path
    // gives no folder at all.
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!QDir::isAbsolutePath(config) && !ConfigFolder.isEmpty()) {
        config = ConfigFolder;
    } else if (!QDir::isAbsolutePath(config)) {
        const QString home = qEnvironmentVariable("HOME");
        if (!QDir::isAbsolutePath(home))
            throw EPlatformError(QStringLiteral("Cannot determine the settings folder: neither "
                                                "XDG_CONFIG_HOME nor HOME is an absolute path"));
        config = home + "/.config";
    }
    return QDir::cleanPath(config + "/sdvigunki/registry.reg");
}

bool RegistryChange::ValueExists(const QString &name) const
{
    return ValueIn(Key, name) != nullptr;
}

QString RegistryChange::ReadString(const QString &name) const
{
    return StringValue(Key, name);
}

int RegistryChange::ReadInteger(const QString &name) const
{
    return IntegerValue(Key, name);
}

void RegistryChange::WriteString(const QString &name, const QString &value)
{
    StoreValue(Key, HiveValue{name, RegSz, value.toUtf8() + '\0'}, NotOpened);
    Wrote(name);
}

void RegistryChange::WriteInteger(const QString &name, int value)
{
    StoreValue(Key, HiveValue{name, RegDword, DwordBytes(quint32(value))}, NotOpened);
    Wrote(name);
}

void RegistryChange::Wrote(const QString &name)
{
    // exchange returns the old flag, so the first write alone leaves its name. A write that
    // StoreValue refuses throws before it gets here.
    if (!std::exchange(Written, true))
        FirstWritten = name;
}
