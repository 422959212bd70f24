// The settings hive read as the program reads it: the bytes are the hive file, and every
// operation that reads it is tried.
#include "PlatformError.h"
#include "Registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

namespace
{
QTemporaryDir *Config;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Config = new QTemporaryDir;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(Config->path()));
    QDir().mkpath(Config->path() + "/sdvigunki");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A new file each time: one rewritten in place with the same size within one tick of the
    // clock would look unchanged, and its parsed copy would be reused.
    const QString path = TRegistry::HivePath();
    QFile hive(path + ".new");
    if (!hive.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    hive.write(reinterpret_cast<const char *>(data), qint64(size));
    hive.close();
    if (std::rename(qPrintable(hive.fileName()), qPrintable(path)) != 0)
        return 0;
    try {
        TRegistry registry;
        if (registry.OpenKey(QStringLiteral("Software\\Brelkon"), false)) {
            for (const char *name : {"InstDir", "SkinPath", "Pos1Name", "Pos1Xod"}) {
                registry.ValueExists(name);
                try {
                    registry.ReadString(name);
                } catch (const EPlatformError &) {
                }
                registry.ReadInteger(name);
            }
        }
    } catch (const EPlatformError &) {
    }
    return 0;
}
