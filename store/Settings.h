#pragma once

#include <QString>

class TRegistry;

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
