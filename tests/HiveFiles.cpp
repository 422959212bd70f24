#include "HiveFiles.h"

#include "StartFolder.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

bool WriteHive(const StartFolder &start, const QByteArray &text)
{
    const QString folder = QFileInfo(start.hivePath()).path();
    if (!QDir().mkpath(folder))
        return SetUpFailed(QStringLiteral("cannot make the settings folder ") + folder);
    return WriteFile(start.hivePath(), text);
}

QByteArray ReadHive(const StartFolder &start)
{
    QFile file(start.hivePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool ForbidRecords(const StartFolder &start)
{
    return WriteHive(start, "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Brelkon]\n"
                            "\"Pos1Xod\"=dword:ffffffff\n\"Pos2Xod\"=dword:ffffffff\n"
                            "\"Pos3Xod\"=dword:ffffffff\n");
}
