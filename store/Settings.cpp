#include "Settings.h"

#include "PlatformError.h"
#include "Registry.h"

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
        const char *Name;
        std::variant<QString, int> Default;
    };
    const Value values[] = {
        {"InstDir", DefaultInstDir(startDir)},
        {"SkinPath", DefaultSkinPath(startDir)},
        {"Pos1Name", QStringLiteral("Ulmeno")},
        {"Pos1Xod", 29},
        {"Pos2Name", QString()},
        {"Pos2Xod", 50},
        {"Pos3Name", QString()},
        {"Pos3Xod", 75},
    };
    // Read first, so that a complete file takes no lock and is not written; then the key and
    // the values it lacks are made in one change, so that a large file is saved once.
    if (registry.OpenKey(SettingsKey, false) &&
        std::all_of(std::begin(values), std::end(values), [&](const Value &value) {
            return registry.ValueExists(QString::fromLatin1(value.Name));
        }))
        return;
    registry.OpenKeyAndChange(SettingsKey, [&](RegistryChange &change) {
        for (const Value &value : values) {
            const QString name = QString::fromLatin1(value.Name);
            if (change.ValueExists(name))
                continue;
            if (const QString *text = std::get_if<QString>(&value.Default))
                change.WriteString(name, *text);
            else
                change.WriteInteger(name, std::get<int>(value.Default));
        }
    });
}
