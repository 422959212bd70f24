#pragma once

#include <QString>

class TRegistry;

// The one key that holds everything the program keeps between runs, under HKEY_LOCAL_MACHINE.
inline const QString SettingsKey = QStringLiteral("Software\\Brelkon");

// Writes the default of each of the eight values that the open key lacks, in their stored order.
// A value that exists, whatever its content or type, is never written. The two folder defaults
// are the start directory followed by "/" and "/skin/".
void SeedSettings(TRegistry &registry, const QString &startDir);
