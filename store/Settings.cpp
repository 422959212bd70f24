#include "store/Settings.h"

#include "platform/PlatformError.h"
#include "store/RecordTable.h"
#include "store/Registry.h"

#include <QFile>
#include <algorithm>
#include <climits>
#include <iterator>
#include <variant>

QString DefaultInstDir(const QString &startDir)
{
    return startDir + "/";
}

QString DefaultSkinPath(const QString &startDir)
{
    return startDir + "/skin/";
}

QString ReadPath(TRegistry &registry, const QString &name)
{
    const QString path = registry.ReadString(name);
    if (path.size() >= PATH_MAX || QFile::encodeName(path).size() >= PATH_MAX)
        throw EPlatformError(
            QStringLiteral("Value '%1' is damaged: longer than a path may be").arg(name));
    return path;
}

void SeedSettings(TRegistry &registry, const QString &startDir)
{
    struct Value {
        QString Name;
        std::variant<QString, int> Default;
    };
    const Value values[] = {
        {QStringLiteral("InstDir"), DefaultInstDir(startDir)},
        {QStringLiteral("SkinPath"), DefaultSkinPath(startDir)},
        {RecordNameValue(1), QStringLiteral("Ulmeno")},
        {RecordCountValue(1), 29},
        {RecordNameValue(2), QString()},
        {RecordCountValue(2), 50},
        {RecordNameValue(3), QString()},
        {RecordCountValue(3), 75},
    };
    // Read first, so that a complete file takes no lock and is not written; then the key and
    // the values it lacks are made in one change, so that a large file is saved once.
    if (registry.OpenKey(SettingsKey, false) &&
        std::all_of(std::begin(values), std::end(values),
                    [&](const Value &value) { return registry.ValueExists(value.Name); }))
        return;
    registry.OpenKeyAndChange(SettingsKey, [&](RegistryChange &change) {
        for (const Value &value : values) {
            if (change.ValueExists(value.Name))
                continue;
            if (const QString *text = std::get_if<QString>(&value.Default))
                change.WriteString(value.Name, *text);
            else
                change.WriteInteger(value.Name, std::get<int>(value.Default));
        }
    });
}

void Settings::Seed(const QString &startDir)
{
    SeedSettings(Registry, startDir);
}

QString Settings::SoundFolder()
{
    Registry.OpenKey(SettingsKey, true);
    return ReadPath(Registry, QStringLiteral("InstDir")) + "sound/";
}

QString Settings::SkinFolder()
{
    Registry.OpenKey(SettingsKey, true);
    return ReadPath(Registry, QStringLiteral("SkinPath"));
}

QString Settings::StoreSkinFolder(const QString &path)
{
    Registry.OpenKey(SettingsKey, true);
    Registry.WriteString(QStringLiteral("SkinPath"), path);
    return Registry.ReadString(QStringLiteral("SkinPath"));
}

void Settings::StoreOwnFolders(const QString &startDir, bool sound, bool skin)
{
    Registry.OpenKey(SettingsKey, true);
    Registry.Change([&](RegistryChange &values) {
        if (sound)
            values.WriteString(QStringLiteral("InstDir"), DefaultInstDir(startDir));
        if (skin)
            values.WriteString(QStringLiteral("SkinPath"), DefaultSkinPath(startDir));
    });
}

void Settings::ReadRecordTable(const std::function<void(int place, const QString &name)> &nameRead,
                               const std::function<void(int place, qint32 count)> &countRead)
{
    Registry.OpenKey(SettingsKey, true);
    ::ReadRecordTable(Registry, nameRead, countRead);
}

int Settings::RecordPlace(qint32 count)
{
    // A record needs the table it enters: without the key nothing is entered.
    if (!Registry.OpenKey(SettingsKey, false))
        return 0;
    return ::RecordPlace([&](int n) { return Registry.ReadInteger(RecordCountValue(n)); }, count);
}

void Settings::EnterRecord(const Record &entry)
{
    // A key deleted meanwhile by another copy fails the change's first read, as an open key
    // that went would.
    Registry.OpenKey(SettingsKey, false);
    Registry.Change([&](RegistryChange &values) { ::EnterRecord(values, entry); });
}

void Settings::Clear()
{
    Registry.DeleteKey(SettingsKey);
}
