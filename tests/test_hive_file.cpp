// The settings file under the accessor: when it is read again, what is refused, where it lives,
// the writers' lock, saves within the limits, full disks, and copies that write at once or are
// killed while they write.
#include "platform/PlatformError.h"
#include "store/HiveFile.h"
#include "store/RecordTable.h"
#include "store/Registry.h"
#include "store/Settings.h"
#include "tests/FileSizeLimit.h"
#include "tests/HiveFiles.h"
#include "tests/PlayerRights.h"
#include "tests/TestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <memory>
#include <optional>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace
{

const QString Key = QStringLiteral("Software\\Brelkon");

// How many values each of the two concurrent writers stores.
constexpr int WriterValues = 200;

// How many times a writer is killed in the middle of its work, and the values it goes round.
constexpr int Kills = 200;
constexpr int KilledWriterValues = 10;

// Runs a tool such as setfacl; its complaint, or nothing when it did what it was asked.
QString Run(const QString &program, const QStringList &arguments)
{
    QProcess tool;
    tool.start(program, arguments);
    if (!tool.waitForFinished(-1))
        return program + ": " + tool.errorString();
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return program + ": " + QString::fromLocal8Bit(tool.readAllStandardError()).trimmed();
    return QString();
}

// Who may do what with the file at path, as getfacl tells it (owner, group, mode and ACL
// entries), then each of its extended attributes as "name=value in hex".
QString AccessOf(const QString &path)
{
    QProcess getfacl;
    getfacl.start("getfacl", {"--absolute-names", path});
    if (!getfacl.waitForFinished(-1) || getfacl.exitCode() != 0)
        return "getfacl failed: " + getfacl.errorString() + getfacl.readAllStandardError();
    QString access = QString::fromUtf8(getfacl.readAllStandardOutput());
    const QByteArray name = QFile::encodeName(path);
    QByteArray names(65536, '\0');
    const ssize_t size = ::listxattr(name.constData(), names.data(), std::size_t(names.size()));
    if (size < 0)
        return access + "no extended attributes: " + std::strerror(errno);
    QList<QByteArray> attributes = names.first(size).split('\0');
    attributes.removeAll(QByteArray());
    std::sort(attributes.begin(), attributes.end());
    for (const QByteArray &attribute : attributes) {
        QByteArray value(65536, '\0');
        const ssize_t got = ::getxattr(name.constData(), attribute.constData(), value.data(),
                                       std::size_t(value.size()));
        access += attribute + "=" + (got < 0 ? "unreadable" : value.first(got).toHex()) + "\n";
    }
    return access;
}

// Why files in folder cannot show what a save keeps (its filesystem keeps no ACLs or no user
// extended attributes), or nothing when they can.
QString NoAttributesIn(const QString &folder)
{
    const QString probe = folder + "/probe";
    if (!WriteFile(probe, ""))
        return "cannot write " + probe;
    const auto removeProbe = qScopeGuard([&] { QFile::remove(probe); });
    if (::setxattr(qPrintable(probe), "user.probe", "1", 1, 0) != 0)
        return "the filesystem of " + folder +
               " keeps no user extended attributes: " + std::strerror(errno);
    if (const QString failure = Run("setfacl", {"-m", "u:nobody:r", probe}); !failure.isEmpty())
        return "the filesystem of " + folder + " keeps no ACLs: " + failure;
    return QString();
}

} // namespace

class TestHiveFile : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<SettingsFolder> ConfigDir;

private slots:
    void init()
    {
        ConfigDir = std::make_unique<SettingsFolder>();
        QVERIFY(ConfigDir->ready());
    }

    void cleanup() { ConfigDir.reset(); }

    // Each operation sees what other accessors and processes did last.
    void changesFromOutside()
    {
        TRegistry mine;
        QVERIFY(mine.OpenKey(Key, true));
        mine.WriteString("A", "1");
        QVERIFY(WriteHive(HiveHeader + "\"A\"=\"2\"\n"));
        QCOMPARE(mine.ReadString("A"), "2");

        TRegistry other;
        QVERIFY(other.DeleteKey(Key));
        QVERIFY(!mine.ValueExists("A"));
        QCOMPARE(mine.ReadString("A"), "");
        QCOMPARE(FailureOf([&] { mine.ReadInteger("A"); }), "Failed to get data for 'A'");
        QCOMPARE(FailureOf([&] { mine.WriteString("A", "3"); }), "Failed to set data for 'A'");
        QCOMPARE(FailureOf([&] { mine.WriteInteger("A", 3); }), "Failed to set data for 'A'");
        QVERIFY(!other.OpenKey(Key, false)); // the failed writes did not bring it back
    }

    // A parsed copy may be kept only while the file is the same: a change from outside is seen,
    // and not undone by the next save, even when it keeps the size, or the size and the
    // modification time (put back as touch -r, cp -p or rsync -t --inplace do).
    void outsideChangesOfTheSameSize_data()
    {
        QTest::addColumn<bool>("inPlace"); // rewritten in place, or replaced by another file
        QTest::addColumn<bool>("sameTime");
        QTest::newRow("rewritten in place") << true << false;
        QTest::newRow("rewritten in place, time put back") << true << true;
        QTest::newRow("replaced, same time") << false << true;
    }

    void outsideChangesOfTheSameSize()
    {
        QFETCH(bool, inPlace);
        QFETCH(bool, sameTime);
        const QString path = TRegistry::HivePath();
        QVERIFY(WriteFile(path, HiveHeader + "\"A\"=\"1\"\n"));
        TRegistry registry;
        QVERIFY(registry.OpenKey(Key, false));
        QCOMPARE(registry.ReadString("A"), "1");
        struct stat before;
        QCOMPARE(::stat(qPrintable(path), &before), 0);
        // The time given back to the file, to the nanosecond; otherwise later by a whole second,
        // as a coarse clock could not tell otherwise.
        timespec times[2] = {before.st_atim, before.st_mtim};
        if (!sameTime)
            times[1].tv_sec += 1;
        const QString written = inPlace ? path : path + ".new";
        QVERIFY(WriteFile(written, HiveHeader + "\"A\"=\"2\"\n"));
        QCOMPARE(::utimensat(AT_FDCWD, qPrintable(written), times, 0), 0);
        if (!inPlace)
            QVERIFY(std::rename(qPrintable(written), qPrintable(path)) == 0);
        struct stat after;
        QCOMPARE(::stat(qPrintable(path), &after), 0);
        QCOMPARE(after.st_ino == before.st_ino, inPlace);
        QCOMPARE(after.st_size, before.st_size);
        QCOMPARE(after.st_mtim.tv_sec == before.st_mtim.tv_sec &&
                     after.st_mtim.tv_nsec == before.st_mtim.tv_nsec,
                 sameTime);
        QCOMPARE(registry.ReadString("A"), "2");
        registry.WriteString("B", "3");
        QCOMPARE(ReadHive(), HiveHeader + "\"A\"=\"2\"\n\"B\"=\"3\"\n");
    }

    // Only a regular file of at most 16 MB is read; anything else fails at once, before a byte
    // of it is read, and is never replaced.
    void notASettingsFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        const QString notRegular = "Settings file %1 is not a regular file";
        const QString tooLarge = "Settings file %1 is too large";
        QTest::newRow("pipe") << "fifo" << notRegular;
        QTest::newRow("link to /dev/zero") << "zero" << notRegular;
        QTest::newRow("folder") << "folder" << notRegular;
        QTest::newRow("20 MB") << "20MB" << tooLarge;
        QTest::newRow("16 MB and a byte") << "16MB+1" << tooLarge;
        QTest::newRow("16 MB") << "16MB" << QString();
    }

    void notASettingsFile()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        const QString path = TRegistry::HivePath();
        const qint64 limit = 16 * 1024 * 1024;
        // A valid hive padded with a comment to the size asked for.
        const auto padded = [&](qint64 size) {
            const QByteArray text = HiveHeader + "\"A\"=\"1\"\n;";
            return text + QByteArray(size - text.size() - 1, 'x') + '\n';
        };
        TRegistry registry;
        QVERIFY(WriteFile(path, HiveHeader + "\"A\"=\"1\"\n"));
        QVERIFY(registry.OpenKey(Key, false)); // while the file was still good
        QVERIFY(QFile::remove(path));
        if (kind == "fifo")
            QCOMPARE(mkfifo(qPrintable(path), 0600), 0);
        else if (kind == "zero")
            QVERIFY(QFile::link("/dev/zero", path));
        else if (kind == "folder")
            QVERIFY(QDir().mkdir(path));
        else
            QVERIFY(WriteFile(path, padded(kind == "20MB"     ? 20'000'000
                                           : kind == "16MB+1" ? limit + 1
                                                              : limit)));
        const QFileInfo before(path);

        const QString expected = message.isEmpty() ? QString() : message.arg(path);
        QCOMPARE(FailureOf([&] { registry.ReadString("A"); }), expected);
        QCOMPARE(FailureOf([&] { registry.WriteString("A", "2"); }), expected);
        QCOMPARE(FailureOf([&] { registry.OpenKey(Key, true); }), expected);
        if (expected.isEmpty())
            return;
        QCOMPARE(QFileInfo(path).lastModified(), before.lastModified());
        QCOMPARE(QFileInfo(path).size(), before.size());

        // Deleting the key puts it aside as a damaged hive would be.
        QVERIFY(registry.DeleteKey(Key));
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(QFileInfo(path + ".damaged").size(), before.size());
    }

    // Only the temporary files of saves, named with the program's marker, are removed by the
    // next write, however many there are; every other file beside the hive stays.
    void ownFilesOnly_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("removed");
        for (const char *name :
             {"registry.reg.backup", "registry.reg.before", "registry.reg.202401",
              "registry.reg.Ab12Cd", "registry.reg.xyzXYZ", "registry.reg.damaged",
              "registry.reg.sdvigunki-save-Ab12C", "registry.reg.bak.sdvigunki", "notes.txt"})
            QTest::newRow(name) << name << false;
        for (const char *name :
             {"registry.reg.sdvigunki-save-Ab12Cd", "registry.reg.sdvigunki-save-000000"})
            QTest::newRow(name) << name << true;
    }

    void ownFilesOnly()
    {
        QFETCH(QString, name);
        QFETCH(bool, removed);
        TRegistry registry;
        QVERIFY(registry.OpenKey(Key, true));
        const QDir folder = QFileInfo(TRegistry::HivePath()).dir();
        QVERIFY(WriteFile(folder.filePath(name), "a player's own"));
        for (int save = 0; save < 5; ++save) {
            registry.WriteInteger("A", save);
            QVERIFY(registry.OpenKey(Key + "\\Sub" + QString::number(save), true));
            QVERIFY(registry.DeleteKey(Key + "\\Sub" + QString::number(save)));
            QVERIFY(registry.OpenKey(Key, false));
            QCOMPARE(QFile::exists(folder.filePath(name)), !removed);
        }
        if (removed)
            return;
        QCOMPARE(ReadFile(folder.filePath(name)), "a player's own");
        QCOMPARE(SaveLeftovers(),
                 SaveLeftovers().contains(name) ? QStringList{name} : QStringList());
    }

    // A save never writes a file that a read would refuse: past 16 MB or 200,000 keys and
    // values it fails with its own message and the file stays as it was; within them it is
    // saved, and a file near the limit stays near it. A name given twice is two values to a
    // read until a save of that name takes its second line.
    void saveWithinTheLimits_data()
    {
        QTest::addColumn<QString>("fill");  // what fills the hive: "bytes", "values" or
                                            // "values, one twice"
        QTest::addColumn<qint64>("amount"); // its size, or its number of values
        QTest::addColumn<QString>("name");  // of the string then written
        QTest::addColumn<int>("written");   // its length
        QTest::addColumn<bool>("saved");
        const qint64 limit = 16 * 1024 * 1024;
        QTest::newRow("hex near 16 MB, small write")
            << "bytes" << limit - 200 << "New" << 10 << true;
        QTest::newRow("hex near 16 MB, write past it")
            << "bytes" << limit - 200 << "New" << 300 << false;
        // The three keys and the values, with the one written.
        QTest::newRow("200,000 items") << "values" << qint64(199'996) << "New" << 1 << true;
        QTest::newRow("200,001 items") << "values" << qint64(199'997) << "New" << 1 << false;
        QTest::newRow("200,001 items, a name given twice")
            << "values, one twice" << qint64(199'996) << "New" << 1 << false;
        QTest::newRow("200,000 items, the name given twice written")
            << "values, one twice" << qint64(199'996) << "0" << 1 << true;
    }

    void saveWithinTheLimits()
    {
        QFETCH(QString, fill);
        QFETCH(qint64, amount);
        QFETCH(QString, name);
        QFETCH(int, written);
        QFETCH(bool, saved);
        const qint64 limit = 16 * 1024 * 1024;
        QByteArray text = HiveHeader;
        if (fill == "bytes") {
            // Wrapped wider than regedit would: written anew in 80 columns it would not fit.
            const QByteArray line = HexValue("H", 10000, 40, 40);
            for (int i = 0; text.size() + line.size() + 8 < amount; ++i)
                text += "\"V" + QByteArray::number(i) + line.mid(2);
            text += QByteArray(amount - text.size(), '\n');
        } else {
            for (qint64 i = 0; i < amount; ++i)
                text += '"' + QByteArray::number(i) + "\"=dword:00000000\n";
            if (fill == "values, one twice")
                text += "\"0\"=dword:00000001\n";
        }
        QVERIFY(WriteHive(text));
        TRegistry registry;
        QVERIFY(registry.OpenKey(Key, false));
        const QString failure =
            FailureOf([&] { registry.WriteString(name, QString(written, u'x')); });
        if (saved) {
            QCOMPARE(failure, QString());
            QVERIFY(QFileInfo(TRegistry::HivePath()).size() <= limit);
            QCOMPARE(registry.ReadString(name), QString(written, u'x'));
            // As a next start reads it.
            Hive next;
            QCOMPARE(ParseHive(ReadHive(), next), 0);
        } else {
            QCOMPARE(failure, QStringLiteral("Settings file %1 would be too large: over 16 MB or "
                                             "200,000 keys and values; it was left as it was")
                                  .arg(TRegistry::HivePath()));
            QVERIFY(ReadHive() == text);
            QVERIFY(!registry.ValueExists(name));
        }
        QCOMPARE(SaveLeftovers(), QStringList());
    }

    // Another copy holding the writers' lock is waited for a few seconds, while events go on
    // (the windows keep painting); then the write fails with a clear message and writes
    // nothing. Reads, and seeding a file that lacks nothing, never wait.
    void lockHeldByAnotherCopy()
    {
        TRegistry registry;
        QVERIFY(registry.OpenKey(Key, true));
        SeedSettings(registry, "/start");
        const QByteArray before = ReadHive();
        HeldLock other;
        QVERIFY(other.Take());

        QElapsedTimer clock;
        clock.start();
        QCOMPARE(registry.ReadString(RecordNameValue(1)), "Ulmeno");
        SeedSettings(registry, "/elsewhere");
        QVERIFY(clock.elapsed() < 4000);

        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        timer.start(10);
        const QString inUse = QStringLiteral("Settings file %1 is in use by another copy of the "
                                             "game")
                                  .arg(TRegistry::HivePath());
        clock.restart();
        QCOMPARE(FailureOf([&] { registry.WriteString(RecordNameValue(1), "Ann"); }), inUse);
        QVERIFY(clock.elapsed() >= 5000);
        QVERIFY(ticks > 0);
        QCOMPARE(FailureOf([&] { registry.DeleteKey(Key); }), inUse);
        QCOMPARE(ReadHive(), before);
        QCOMPARE(SaveLeftovers(), QStringList());

        // The other copy ends its save while this one waits.
        QTimer::singleShot(300, this, [&] { other.Release(); });
        registry.WriteString(RecordNameValue(1), "Ann");
        QCOMPARE(registry.ReadString(RecordNameValue(1)), "Ann");
    }

    // The defaults are seeded in one change, with the key when it is missing: a disk with room
    // for only part of them stores none of them.
    void seedingIsOneChange_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("firstMissing");
        QTest::addColumn<QByteArray>("seeded"); // what seeding adds
        const QByteArray values = R"("SkinPath"="/start/skin/"
"Pos1Name"="Ulmeno"
"Pos1Xod"=dword:0000001d
"Pos2Name"=""
"Pos2Xod"=dword:00000032
"Pos3Name"=""
"Pos3Xod"=dword:0000004b
)";
        QTest::newRow("values missing") << HiveHeader + "\"InstDir\"=\"/mine/\"\n"
                                        << "SkinPath" << values;
        QTest::newRow("key missing")
            << QByteArray("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Other]\n") << "InstDir"
            << "\n[HKEY_LOCAL_MACHINE\\Software\\Brelkon]\n\"InstDir\"=\"/start/\"\n" + values;
    }

    void seedingIsOneChange()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, firstMissing);
        QFETCH(QByteArray, seeded);
        QVERIFY(WriteHive(before));
        TRegistry registry;
        {
            // Room for the key, or a value or two.
            const FileSizeLimit full(before.size() + 60);
            QCOMPARE(FailureOf([&] { SeedSettings(registry, "/start"); }),
                     "Failed to set data for '" + firstMissing + "'");
        }
        QCOMPARE(ReadHive(), before);
        SeedSettings(registry, "/start");
        QCOMPARE(ReadHive(), before + seeded);
        QCOMPARE(registry.ReadString("SkinPath"), "/start/skin/");
    }

    // A relative XDG_CONFIG_HOME is ignored, as the XDG rules say; without an absolute home
    // there is no settings folder, and every operation says so. A build tree's own folder stands
    // in for ~/.config.
    void settingsFolder_data()
    {
        QTest::addColumn<QByteArray>("xdg");
        QTest::addColumn<QByteArray>("home");
        QTest::addColumn<QString>("path"); // empty when there is none
        QTest::addColumn<QString>("own");  // the build tree's, if any
        QTest::newRow("absolute XDG_CONFIG_HOME") << QByteArray("/x/conf/") << QByteArray("/h")
                                                  << "/x/conf/sdvigunki/registry.reg" << QString();
        QTest::newRow("relative XDG_CONFIG_HOME")
            << QByteArray("conf") << QByteArray("/h") << "/h/.config/sdvigunki/registry.reg"
            << QString();
        QTest::newRow("empty XDG_CONFIG_HOME") << QByteArray("") << QByteArray("/h")
                                               << "/h/.config/sdvigunki/registry.reg" << QString();
        QTest::newRow("root as home")
            << QByteArray() << QByteArray("/") << "/.config/sdvigunki/registry.reg" << QString();
        QTest::newRow("no home") << QByteArray() << QByteArray() << QString() << QString();
        QTest::newRow("relative home")
            << QByteArray("conf") << QByteArray("h") << QString() << QString();
        QTest::newRow("a build tree's folder")
            << QByteArray() << QByteArray("/h") << "/b/config/sdvigunki/registry.reg"
            << "/b/config";
        QTest::newRow("a build tree's folder, relative XDG_CONFIG_HOME")
            << QByteArray("conf") << QByteArray("/h") << "/b/config/sdvigunki/registry.reg"
            << "/b/config";
        QTest::newRow("a build tree's folder without a home")
            << QByteArray() << QByteArray() << "/b/config/sdvigunki/registry.reg"
            << "/b/config";
        QTest::newRow("a build tree's folder, absolute XDG_CONFIG_HOME")
            << QByteArray("/x/conf") << QByteArray("/h") << "/x/conf/sdvigunki/registry.reg"
            << "/b/config";
    }

    void settingsFolder()
    {
        QFETCH(QByteArray, xdg);
        QFETCH(QByteArray, home);
        QFETCH(QString, path);
        QFETCH(QString, own);
        const QByteArray oldHome = qgetenv("HOME");
        const auto set = [](const char *name, const QByteArray &value) {
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        };
        set("XDG_CONFIG_HOME", xdg);
        set("HOME", home);
        TRegistry::UseConfigFolder(own);
        QString found;
        const QString failure = FailureOf([&] { found = TRegistry::HivePath(); });
        TRegistry registry;
        const QString openFailure = FailureOf([&] { registry.OpenKey(Key, false); });
        const bool deleted = registry.DeleteKey(Key);
        TRegistry::UseConfigFolder(QString());
        qputenv("HOME", oldHome);
        QCOMPARE(found, path);
        const QString noFolder = path.isEmpty() ? "Cannot determine the settings folder: neither "
                                                  "XDG_CONFIG_HOME nor HOME is an absolute path"
                                                : QString();
        QCOMPARE(failure, noFolder);
        QCOMPARE(openFailure, noFolder);
        QVERIFY(!deleted);
    }

    void damaged_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("line");

        QTest::newRow("no header") << QByteArray("[HKEY_LOCAL_MACHINE\\Software\\Brelkon]\n") << 1;
        QTest::newRow("comment before the header") << QByteArray("; x\nREGEDIT4\n") << 1;
        QTest::newRow("version 5 header")
            << QByteArray("Windows Registry Editor Version 5.00\n") << 1;
        QTest::newRow("wrong header after blank lines") << QByteArray("\n\nREGEDIT 4\n") << 3;
        QTest::newRow("other root")
            << QByteArray("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software]\n") << 3;
        QTest::newRow("key deletion") << HiveHeader + "[-HKEY_LOCAL_MACHINE\\Software\\Brelkon]\n"
                                      << 4;
        QTest::newRow("empty key name")
            << HiveHeader + "[HKEY_LOCAL_MACHINE\\Software\\\\Brelkon]\n"
            << 4;
        QTest::newRow("unclosed section") << HiveHeader + "[HKEY_LOCAL_MACHINE\\Software\n" << 4;
        QTest::newRow("value before any section") << QByteArray("REGEDIT4\n\"A\"=\"b\"\n") << 2;
        QTest::newRow("unknown escape") << HiveHeader + R"("A"="a\nb")" << 4;
        // Unpaired quotes as plain literals: moc misreads such raw strings.
        QTest::newRow("unterminated string") << HiveHeader + "\"A\"=\"abc" + "\n" << 4;
        QTest::newRow("unterminated name") << HiveHeader + "\"A=dword:00000001" << 4;
        QTest::newRow("text after the string") << HiveHeader + R"("A"="b" ;x)" << 4;
        QTest::newRow("no equals sign") << HiveHeader + R"("A" "b")" << 4;
        QTest::newRow("value deletion") << HiveHeader + R"("A"=-)" << 4;
        QTest::newRow("unknown type") << HiveHeader + R"("A"=string:abc)" << 4;
        QTest::newRow("dword of 9 digits") << HiveHeader + R"("A"=dword:000000001)" << 4;
        QTest::newRow("dword with 0x") << HiveHeader + R"("A"=dword:0x1f)" << 4;
        QTest::newRow("negative dword") << HiveHeader + R"("A"=dword:-1)" << 4;
        QTest::newRow("empty dword") << HiveHeader + R"("A"=dword:)" << 4;
        QTest::newRow("bad hex digit") << HiveHeader + R"("A"=hex:0g)" << 4;
        QTest::newRow("hex byte of 3 digits") << HiveHeader + R"("A"=hex:100)" << 4;
        QTest::newRow("missing byte") << HiveHeader + R"("A"=hex:01,,02)" << 4;
        QTest::newRow("trailing comma") << HiveHeader + R"("A"=hex:01,)" << 4;
        QTest::newRow("bad type number") << HiveHeader + R"("A"=hex(z):00)" << 4;
        QTest::newRow("empty type number") << HiveHeader + R"("A"=hex():00)" << 4;
        QTest::newRow("bad byte on a continuation line")
            << HiveHeader + "\"A\"=hex:01,\\\n  02,zz\n"
            << 5;
        QTest::newRow("continued past the end") << HiveHeader + "\"A\"=hex:01,\\" << 4;
        QTest::newRow("continued by a blank line") << HiveHeader + "\"A\"=hex:01,\\\n\n" << 5;
        QTest::newRow("garbage after good lines") << HiveHeader + "\"A\"=\"b\"\n\n; fine\nhello\n"
                                                  << 7;
        QTest::newRow("not UTF-8") << HiveHeader + "\"A\"=\"\xff\"\n" << 4;
        QTest::newRow("first damage counts") << HiveHeader + "x\n[HKEY_CURRENT_USER]\n" << 4;
    }

    void damaged()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, line);

        TRegistry registry;
        QVERIFY(registry.OpenKey(Key, true)); // while the hive was still good
        QVERIFY(WriteHive(text));

        const QString damaged = QStringLiteral("Settings file %1 is damaged at line %2")
                                    .arg(ConfigDir->filePath("sdvigunki/registry.reg"))
                                    .arg(line);
        QCOMPARE(FailureOf([&] { registry.ValueExists("A"); }), damaged);
        QCOMPARE(FailureOf([&] { registry.ReadString("A"); }), damaged);
        QCOMPARE(FailureOf([&] { registry.ReadInteger("A"); }), damaged);
        QCOMPARE(FailureOf([&] { registry.WriteString("A", "b"); }), damaged);
        QCOMPARE(FailureOf([&] { registry.WriteInteger("A", 1); }), damaged);
        QCOMPARE(FailureOf([&] { registry.OpenKey(Key, false); }), damaged);
        QCOMPARE(FailureOf([&] { registry.OpenKey("Software\\New", true); }), damaged);
        QCOMPARE(ReadHive(), text);

        // Deleting the key puts the damaged file aside, replacing an older one.
        const QString aside = TRegistry::HivePath() + ".damaged";
        QVERIFY(WriteFile(aside, "older"));
        QVERIFY(registry.DeleteKey(Key));
        QVERIFY(!QFile::exists(TRegistry::HivePath()));
        QCOMPARE(ReadFile(aside), text);
        QVERIFY(registry.OpenKey(Key, true));
        QCOMPARE(ReadHive(), HiveHeader);
    }

    void folderCannotBeCreated()
    {
        const QString blocker = ConfigDir->filePath("sdvigunki");
        QVERIFY(WriteFile(blocker, "not a folder"));
        TRegistry registry;
        QVERIFY(!registry.OpenKey(Key, true));
        QCOMPARE(FailureOf([&] { registry.WriteString("X", "1"); }), "Failed to set data for 'X'");
        QVERIFY(!registry.DeleteKey(Key));
        QCOMPARE(ReadFile(blocker), "not a folder");
    }

    void diskFull()
    {
        const QByteArray before = HiveHeader + "\"Pad\"=\"" + QByteArray(300, 'p') + "\"\n";
        QVERIFY(WriteHive(before));
        TRegistry registry;
        QVERIFY(registry.OpenKey(Key, false));
        {
            const FileSizeLimit full(before.size());
            QCOMPARE(FailureOf([&] { registry.WriteString("X", "1"); }),
                     "Failed to set data for 'X'");
            QCOMPARE(FailureOf([&] { registry.WriteInteger("Y", 1); }),
                     "Failed to set data for 'Y'");
            QVERIFY(!registry.OpenKey("Software\\Brelkon\\Sub", true));
        }
        QCOMPARE(ReadHive(), before);
        // No temporary file is left behind; the lock file stays, holding nothing.
        QCOMPARE(QFileInfo(TRegistry::HivePath())
                     .dir()
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{"registry.reg", "registry.reg.lock"}));
    }

    // A save keeps who may do what with the file: owner and group, mode, ACL and extended
    // attributes go onto the new file, and a default ACL of the folder that the file did not
    // have is not taken on. An owner or group the player may not give (another user's file,
    // root's after sudo, a group the player is not in) becomes the player's, the group's rights
    // going where the group changes, and the save is made all the same.
    void saveKeepsWhatTheFileHad_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("newOwner"); // the player's now
        QTest::addColumn<bool>("newGroup"); // the player's now, without rights of its own
        QTest::newRow("ACL of a named user") << "acl" << false << false;
        QTest::newRow("extended attributes") << "xattr" << false << false;
        QTest::newRow("folder's default ACL, none on the file") << "default acl" << false << false;
        QTest::newRow("another group") << "group" << false << false;
        QTest::newRow("a group the player is not in") << "not my group" << false << true;
        QTest::newRow("another user's file, written through its ACL") << "owner" << true << false;
        QTest::newRow("another user's file in the player's group") << "my group" << true << false;
        QTest::newRow("another user's file the player may not write, as root's after sudo")
            << "root's" << true << true;
    }

    void saveKeepsWhatTheFileHad()
    {
        QFETCH(QString, kind);
        QFETCH(bool, newOwner);
        QFETCH(bool, newGroup);
        QVERIFY2(!QStandardPaths::findExecutable("setfacl").isEmpty() &&
                     !QStandardPaths::findExecutable("getfacl").isEmpty(),
                 "setfacl and getfacl are missing: the Debian package acl has them");
        const QString path = TRegistry::HivePath();
        const QString folder = QFileInfo(path).path();
        QVERIFY(QDir().mkpath(folder));
        if (const QString missing = NoAttributesIn(folder); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        QVERIFY(WriteHive(HiveHeader + "\"A\"=\"1\"\n"));
        QVERIFY(
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        const QByteArray name = QFile::encodeName(path);
        if (kind == "acl")
            QCOMPARE(Run("setfacl", {"-m", "u:nobody:rw", path}), QString());
        if (kind == "xattr") {
            QCOMPARE(::setxattr(name, "user.note", "the player's own", 16, 0), 0);
            QCOMPARE(::setxattr(name, "user.empty", "", 0, 0), 0);
        }
        if (kind == "default acl")
            QCOMPARE(Run("setfacl", {"-d", "-m", "u:nobody:rw", folder}), QString());
        if (kind == "my group" || kind == "root's")
            QVERIFY(QFile::setPermissions(
                path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup |
                          (kind == "root's" ? QFile::ReadOther : QFile::Permissions())));
        const bool otherGroup = kind == "group" || kind == "not my group" || kind == "root's";
        const bool otherOwner = kind == "owner" || kind == "my group" || kind == "root's";
        if (::chown(name, otherOwner ? 65534 : uid_t(-1), otherGroup ? 65534 : gid_t(-1)) != 0)
            QSKIP("giving the file to another user or group needs root's right to");
        if (kind == "owner")
            QCOMPARE(Run("setfacl", {"-m", "u:" + QString::number(geteuid()) + ":rw", path}),
                     QString());
        // What the file had, with the player in place of an owner or group that could not be
        // kept.
        QString access = AccessOf(path);
        if (newOwner)
            access.replace(QRegularExpression("\n# owner: [^\n]*"),
                           "\n# owner: " + QString::fromLocal8Bit(getpwuid(geteuid())->pw_name));
        if (newGroup)
            access
                .replace(QRegularExpression("\n# group: [^\n]*"),
                         "\n# group: " + QString::fromLocal8Bit(getgrgid(getegid())->gr_name))
                .replace(QRegularExpression("\ngroup::[^\n]*"), "\ngroup::---");

        TRegistry registry;
        QVERIFY(registry.OpenKey(Key, false));
        QString failure;
        {
            // Saved as a player would save, except the file of another group: a player may give
            // a file only a group of their own, root any.
            std::optional<PlayerRights> player;
            if (kind != "group")
                player.emplace();
            failure = FailureOf([&] { registry.WriteString("B", "2"); });
        }
        QCOMPARE(failure, QString());
        QCOMPARE(registry.ReadString("B"), "2");
        QCOMPARE(AccessOf(path), access);
        QCOMPARE(SaveLeftovers(), QStringList());
    }

    // The writers' lock is taken through whatever access its file allows: one left by a copy run
    // as root (sudo -E) stops no save. A save that cannot be made fails with the operation's own
    // text and says in its details what could not be done, naming the file in the way, why, and
    // what the player can do.
    void saveRefusedSaysWhy_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("details"); // FILE, LOCK and FOLDER stand for their paths
        QTest::newRow("lock of another user") << "lock of another user" << QString();
        QTest::newRow("lock that may not be opened")
            << "lock that may not be opened"
            << "The lock file LOCK cannot be opened: LOCK belongs to nobody, and you have no "
               "right to it. Give it back to yourself (sudo chown -R root 'LOCK'), then try again.";
        QTest::newRow("folder of another user")
            << "folder of another user"
            << "No lock file can be made in FOLDER: FOLDER belongs to nobody, and you have no "
               "right to it. Give it back to yourself (sudo chown -R root 'FOLDER'), then try "
               "again.";
        QTest::newRow("read-only folder")
            << "read-only folder"
            << "No new settings file can be made in FOLDER: FOLDER may not be written. Give "
               "yourself the right to (chmod u+w 'FOLDER'), then try again.";
        QTest::newRow("read-only file")
            << "read-only file"
            << "The settings file FILE is read-only. Make it writable again (chmod u+w 'FILE'), "
               "then try again.";
        QTest::newRow("file size limit")
            << "file size limit"
            << "The new settings file cannot be written in FOLDER: the file would pass the file "
               "size limit (ulimit -f). Raise the limit, then try again.";
        QTest::newRow("a file in place of the folder")
            << "a file in place of the folder"
            << "The settings folder FOLDER cannot be made: FOLDER is in the way, and it is no "
               "folder. Move it away, then try again.";
    }

    void saveRefusedSaysWhy()
    {
        QFETCH(QString, kind);
        QFETCH(QString, details);
        const QString path = TRegistry::HivePath();
        const QString folder = QFileInfo(path).path();
        const QString lock = path + ".lock";
        details.replace("FILE", path).replace("LOCK", lock).replace("FOLDER", folder);
        const QByteArray before = HiveHeader + "\"A\"=\"1\"\n";
        QVERIFY(WriteHive(before));
        TRegistry registry;
        QVERIFY(registry.OpenKey(Key, false));
        QVERIFY(WriteFile(lock, ""));
        if (kind == "lock of another user" || kind == "lock that may not be opened")
            QVERIFY(::chown(qPrintable(lock), 65534, 65534) == 0 || geteuid() != 0);
        if (kind == "lock that may not be opened")
            QVERIFY(QFile::setPermissions(lock, QFile::Permissions()));
        if (kind == "folder of another user") {
            QVERIFY(QFile::remove(lock));
            QVERIFY(::chown(qPrintable(folder), 65534, 65534) == 0 || geteuid() != 0);
            QVERIFY(::chown(qPrintable(path), 65534, 65534) == 0 || geteuid() != 0);
        }
        if (QFileInfo(lock).ownerId() != 65534 && QFileInfo(folder).ownerId() != 65534 &&
            kind.contains("another user"))
            QSKIP("giving a file to another user needs root's right to");
        if (kind == "read-only folder")
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        if (kind == "read-only file")
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner));
        if (kind == "a file in place of the folder") {
            QVERIFY(QDir(folder).removeRecursively());
            QVERIFY(WriteFile(folder, "not a folder"));
        }
        QString failure, clearing;
        {
            const PlayerRights player;
            std::optional<FileSizeLimit> full;
            if (kind == "file size limit")
                full.emplace(before.size());
            // With no file the key is gone: opening it again fails to create it, and its write
            // tells why.
            if (kind == "a file in place of the folder")
                QVERIFY(!registry.OpenKey(Key, true));
            failure = FailureWithDetailsOf([&] { registry.WriteString("B", "2"); });
            if (kind == "read-only folder")
                clearing = FailureWithDetailsOf([&] { registry.DeleteKey(Key); });
        }
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (details.isEmpty()) {
            QCOMPARE(failure, QString());
            QVERIFY(ReadHive().contains("\"B\"=\"2\""));
            return;
        }
        QCOMPARE(failure, "Failed to set data for 'B'\n" + details);
        if (kind == "read-only folder")
            QCOMPARE(clearing, "Settings file " + path +
                                   " could not be cleared; it was left as it was\n" + details);
        if (kind != "a file in place of the folder")
            QCOMPARE(ReadHive(), before);
        QCOMPARE(SaveLeftovers(), QStringList());
    }

    // A settings file that is a symbolic link into another folder (a dotfiles folder) stays a
    // link: the file it leads to is replaced, with the temporary file beside it, and a killed
    // save's leftover there is removed by the next save.
    void settingsFileAsALink()
    {
        const QString path = TRegistry::HivePath();
        const QString dotfiles = ConfigDir->filePath("dotfiles");
        QVERIFY(WriteFile(dotfiles + "/registry.reg", HiveHeader + "\"A\"=\"1\"\n"));
        QVERIFY(WriteFile(dotfiles + "/notes.txt", "a player's own"));
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QCOMPARE(::symlink("../dotfiles/registry.reg", qPrintable(path)), 0);
        const QString leftover = "registry.reg" + HiveFile::TemporaryMarker + "Ab12Cd";
        QVERIFY(WriteFile(dotfiles + "/" + leftover, QByteArray(1 << 20, 'x')));

        TRegistry registry;
        QVERIFY(registry.OpenKey(Key, false));
        registry.WriteString("B", "2");
        QVERIFY(QFileInfo(path).isSymLink());
        QVERIFY(ReadFile(dotfiles + "/registry.reg").contains("\"B\"=\"2\""));
        QCOMPARE(registry.ReadString("A"), "1");
        QCOMPARE(QDir(dotfiles).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{"notes.txt", "registry.reg"}));
        QCOMPARE(SaveLeftovers(), QStringList());
    }

    // A settings file that may not be read is no empty one: every operation says so, and
    // nothing replaces it or moves it aside, since it may hold all that the player had.
    void unreadableFile_data()
    {
        QTest::addColumn<bool>("folder"); // the folder may not be searched, or the file read
        QTest::newRow("mode 000") << false;
        QTest::newRow("folder that may not be searched") << true;
    }

    void unreadableFile()
    {
        QFETCH(bool, folder);
        const QString path = TRegistry::HivePath();
        const QByteArray before = HiveHeader + "\"A\"=\"1\"\n";
        QVERIFY(WriteHive(before));
        TRegistry registry;
        QVERIFY(registry.OpenKey(Key, false)); // while it could still be read
        const QString shut = folder ? QFileInfo(path).path() : path;
        const QFile::Permissions permissions = QFile::permissions(shut);
        QVERIFY(QFile::setPermissions(shut, folder ? QFile::ReadOwner | QFile::WriteOwner
                                                   : QFile::Permissions()));
        const QString unreadable = QStringLiteral("Settings file %1 cannot be read").arg(path);
        QStringList failures;
        {
            const PlayerRights player;
            failures << FailureOf([&] { registry.ValueExists("A"); })
                     << FailureOf([&] { registry.ReadString("A"); })
                     << FailureOf([&] { registry.WriteString("A", "2"); })
                     << FailureOf([&] { registry.OpenKey("Software\\New", true); })
                     << FailureOf([&] { registry.DeleteKey(Key); });
        }
        QVERIFY(QFile::setPermissions(shut, permissions));
        QCOMPARE(failures, QStringList(5, unreadable));
        QCOMPARE(ReadHive(), before);
        QVERIFY(!QFileInfo::exists(path + ".damaged"));
    }

    // Two copies of the program writing at once lose none of each other's values.
    void twoWritersLoseNothing()
    {
        QProcess first, second;
        first.start(QCoreApplication::applicationFilePath(), {"--write-values", "First"});
        second.start(QCoreApplication::applicationFilePath(), {"--write-values", "Second"});
        for (QProcess *writer : {&first, &second}) {
            QVERIFY(writer->waitForFinished(-1));
            QVERIFY2(writer->exitStatus() == QProcess::NormalExit && writer->exitCode() == 0,
                     writer->readAllStandardError().constData());
        }

        TRegistry registry;
        QVERIFY(registry.OpenKey(Key, false));
        for (const QString prefix : {"First", "Second"})
            for (int i = 0; i < WriterValues; ++i) {
                const QString name = prefix + QString::number(i);
                QVERIFY2(registry.ValueExists(name), qPrintable(name + " was lost"));
                QCOMPARE(registry.ReadInteger(name), i);
            }
    }

    // A writer killed at any moment leaves a hive that parses, with every value either as it
    // was or as the writer last set it, and a value it never touched whole.
    void killedWriterLosesNothing()
    {
        TRegistry seed;
        QVERIFY(seed.OpenKey(Key, true));
        // Makes each save long enough for kills to land inside it.
        const QString filler = QString("0123456789abcdef").repeated(8192);
        seed.WriteString("Filler", filler);

        QRandomGenerator random(8);
        std::vector<int> lastRound(KilledWriterValues, -1);
        int completedWrites = 0;
        for (int kill = 0; kill < Kills; ++kill) {
            QProcess writer;
            writer.start(QCoreApplication::applicationFilePath(), {"--write-forever"});
            QVERIFY(writer.waitForReadyRead()); // it has begun writing
            QThread::usleep(random.bounded(5000, 80000));
            ::kill(pid_t(writer.processId()), SIGKILL);
            QVERIFY(writer.waitForFinished(-1));
            QCOMPARE(writer.exitStatus(), QProcess::CrashExit);

            TRegistry registry;
            QVERIFY(registry.OpenKey(Key, false));
            QVERIFY(registry.ReadString("Filler") == filler);
            for (int k = 0; k < KilledWriterValues; ++k) {
                const QString name = "V" + QString::number(k);
                if (!registry.ValueExists(name))
                    continue;
                // "round:value", from the round that wrote it, never an earlier one
                const QStringList parts = registry.ReadString(name).split(u':');
                QCOMPARE(parts.size(), 2);
                QCOMPARE(parts[1], QString::number(k));
                const int round = parts[0].toInt();
                QVERIFY(round >= lastRound[k]);
                completedWrites += round - std::max(lastRound[k], 0);
                lastRound[k] = round;
            }
        }
        QVERIFY(completedWrites > 0);
        qInfo("%d kills survived; about %d writes completed", Kills, completedWrites);
    }
};

namespace
{

// The writer of killedWriterLosesNothing: goes round its values, each round writing its number
// into each, until it is killed. Every new writer goes on from the rounds already stored.
int writeForever()
{
    try {
        int round = 0;
        {
            TRegistry registry;
            if (registry.OpenKey(Key, false) && registry.ValueExists("V0"))
                round = registry.ReadString("V0").split(u':').value(0).toInt() + 1;
        }
        std::fputs("writing\n", stdout);
        std::fflush(stdout);
        for (;; ++round)
            for (int k = 0; k < KilledWriterValues; ++k) {
                TRegistry registry;
                if (!registry.OpenKey(Key, true))
                    return 1;
                registry.WriteString("V" + QString::number(k),
                                     QString::number(round) + ":" + QString::number(k));
            }
    } catch (const EPlatformError &error) {
        qCritical("%s", qPrintable(error.text()));
        return 1;
    }
}

// One of the writers of twoWritersLoseNothing, each value through an accessor of its own as the
// program's handlers use them.
int writeValues(const QString &prefix)
{
    try {
        for (int i = 0; i < WriterValues; ++i) {
            TRegistry registry;
            if (!registry.OpenKey(Key, true)) {
                qCritical("Cannot open the key");
                return 1;
            }
            registry.WriteInteger(prefix + QString::number(i), i);
        }
    } catch (const EPlatformError &error) {
        qCritical("%s", qPrintable(error.text()));
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--write-values") == 0)
        return writeValues(QString::fromLocal8Bit(argv[2]));
    if (argc == 2 && qstrcmp(argv[1], "--write-forever") == 0)
        return writeForever();
    TestHiveFile test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_hive_file.moc"
