#include "tests/HiveFiles.h"

#include "platform/PlatformError.h"
#include "store/HiveFile.h"
#include "store/Registry.h"
#include "tests/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

SettingsFolder::SettingsFolder()
{
    if (Dir.isValid())
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(Dir.path()));
}

bool SettingsFolder::ready() const
{
    if (!Dir.isValid())
        return SetUpFailed(QStringLiteral("no temporary folder: ") + Dir.errorString());
    return TRegistry::HivePath() == Dir.filePath("sdvigunki/registry.reg") ||
           SetUpFailed(QStringLiteral("the store does not use ") + Dir.path());
}

HeldLock::HeldLock()
    : Fd(::open(qPrintable(TRegistry::HivePath() + ".lock"), O_RDWR | O_CREAT | O_CLOEXEC, 0666))
{
}

bool HeldLock::Take()
{
    // Does not wait: a lock held elsewhere, or a lock file that could not be opened, gives false
    // at once.
    return Fd >= 0 && ::flock(Fd, LOCK_EX | LOCK_NB) == 0;
}

void HeldLock::Release()
{
    if (Fd >= 0)
        ::close(Fd);
    // Makes a second release harmless, as when the destructor follows an explicit one.
    Fd = -1;
}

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
    // ffffffff reads as -1, and a place is taken only by a count not above its own, so no count
    // from 0 up enters.
    return WriteHive(HiveHeader + "\"Pos1Xod\"=dword:ffffffff\n\"Pos2Xod\"=dword:ffffffff\n"
                                  "\"Pos3Xod\"=dword:ffffffff\n");
}

QByteArray HexValue(const QByteArray &name, int count, int firstLine, int lineBytes)
{
    QByteArray text = '"' + name + "\"=hex:";
    int onLine = 0, limit = firstLine;
    for (int i = 0; i < count; ++i) {
        // Breaking before a byte, not after one, leaves no continuation behind the last. Five
        // bytes with limits 2 and 3 give 00,01, and then 02,03,04 on the next line.
        if (onLine == limit) {
            text += "\\\n  ";
            onLine = 0;
            limit = lineBytes;
        }
        text += QByteArray::number(i % 256, 16).rightJustified(2, '0');
        if (i + 1 < count)
            text += ',';
        ++onLine;
    }
    return text + '\n';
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

QString FailureWithDetailsOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const EPlatformError &error) {
        return error.text() + "\n" + error.details();
    }
    return QString();
}
