#include "HiveFiles.h"

#include "HiveFile.h"
#include "PlatformError.h"
#include "Registry.h"
#include "TestFiles.h"

#include <QDir>
#include <QFileInfo>

bool WriteHive(const QByteArray &text)
{
    return WriteFile(TRegistry::HivePath(), text);
}

QByteArray ReadHive()
{
    return ReadFile(TRegistry::HivePath());
}

bool ForbidRecords()
{
    return WriteHive("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Brelkon]\n"
                     "\"Pos1Xod\"=dword:ffffffff\n\"Pos2Xod\"=dword:ffffffff\n"
                     "\"Pos3Xod\"=dword:ffffffff\n");
}

QStringList SaveLeftovers()
{
    return QFileInfo(TRegistry::HivePath())
        .dir()
        .entryList({"*" + HiveFile::TemporaryMarker + "*"}, QDir::Files | QDir::Hidden);
}

QString FailureOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const EPlatformError &error) {
        return error.text();
    }
    return QString();
}
