#pragma once

#include "store/RecordTable.h"
#include "store/Registry.h"

#include <QString>
#include <functional>

// The one key that holds everything the program keeps between runs, under HKEY_LOCAL_MACHINE.
inline const QString SettingsKey = QStringLiteral("Software\\Brelkon");

// The folder defaults of a fresh start: the start directory followed by "/" and by "/skin/".
QString DefaultInstDir(const QString &startDir);
QString DefaultSkinPath(const QString &startDir);

// Reads the folder value name (InstDir or SkinPath) from the open key. A value longer than any
// path the system takes is damaged, and is refused before anything tries to open it: "Value
// '%s' is damaged: longer than a path may be".
QString ReadPath(TRegistry &registry, const QString &name);

// Opens the settings key and writes the default of each of the eight values it lacks, in their
// stored order, creating the key if need be, all in one change; a file that lacks nothing is
// not written. A value that exists, whatever its content or type, is never written.
void SeedSettings(TRegistry &registry, const QString &startDir);

// The settings as the windows use them, by what they mean instead of by their values' names. It
// lives for one handler, as the registry accessor under it does; each use opens the settings key
// as it needs it, and the key is closed when the object goes.
class Settings
{
public:
    // At start-up: writes the defaults the key lacks (SeedSettings).
    void Seed(const QString &startDir);
    // The folder the sounds are read from: InstDir followed by "sound/".
    QString SoundFolder();
    // The current skin folder, SkinPath.
    QString SkinFolder();
    // Stores path as the skin folder and gives it back as read after the write.
    QString StoreSkinFolder(const QString &path);
    // Stores the folders of a fresh start in startDir, in one change: the sound folder's
    // (InstDir), the skin folder (SkinPath) or both. The other values stay as they are.
    void StoreOwnFolders(const QString &startDir, bool sound, bool skin);

    // Reads the record table (::ReadRecordTable) from the key, created when missing.
    void ReadRecordTable(const std::function<void(int place, const QString &name)> &nameRead,
                         const std::function<void(int place, qint32 count)> &countRead);
    // The place a result of count moves takes in the table as stored (::RecordPlace); 0 when it
    // takes none or there is no settings key.
    int RecordPlace(qint32 count);
    // Enters entry into the table as the key holds it now, in one change (::EnterRecord).
    void EnterRecord(const Record &entry);

    // Deletes the settings key with all it holds. A key that is not there is not reported.
    void Clear();

private:
    TRegistry Registry;
};
