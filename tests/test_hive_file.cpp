// The settings file under the accessor: when it is read again, what is refused, where it lives,
// the writers' lock, saves within the limits, full disks, and copies that write at once or are
// killed while they write.
#include "FileSizeLimit.h"
#include "HiveFile.h"
#include "HiveFiles.h"
#include "PlatformError.h"
#include "PlayerRights.h"
#include "RecordTable.h"
#include "Registry.h"
#include "Settings.h"
#include "TestFiles.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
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
#include <memory>
#include <optional>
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

    // A parsed copy may be kept only while the file is the same: a change from outside is seen
    // even when it keeps the size, or the size and the modification time.
    void outsideChangesOfTheSameSize_data()
    {
        QTest::addColumn<bool>("inPlace"); // rewritten in place, or replaced by another file
        QTest::addColumn<bool>("sameTime");
        QTest::newRow("rewritten in place") << true << false;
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
        const QDateTime modified = QFileInfo(path).lastModified();
        if (inPlace) {
            // Later by a whole second, as a coarse clock could not tell otherwise.
            QVERIFY(WriteFile(path, HiveHeader + "\"A\"=\"2\"\n"));
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(modified.addSecs(1), QFileDevice::FileModificationTime));
        } else {
            QVERIFY(WriteFile(path + ".new", HiveHeader + "\"A\"=\"2\"\n"));
            QFile file(path + ".new");
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
            file.close();
            QVERIFY(std::rename(qPrintable(path + ".new"), qPrintable(path)) == 0);
        }
        QCOMPARE(QFileInfo(path).lastModified() == modified, sameTime);
        QCOMPARE(registry.ReadString("A"), "2");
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
    // saved, and a file near the limit stays near it.
    void saveWithinTheLimits_data()
    {
        QTest::addColumn<QString>("fill");  // what fills the hive: "bytes" or "values"
        QTest::addColumn<qint64>("amount"); // its size, or its number of values
        QTest::addColumn<int>("written");   // the length of the string then written
        QTest::addColumn<bool>("saved");
        const qint64 limit = 16 * 1024 * 1024;
        QTest::newRow("hex near 16 MB, small write") << "bytes" << limit - 200 << 10 << true;
        QTest::newRow("hex near 16 MB, write past it") << "bytes" << limit - 200 << 300 << false;
        // The three keys and the values, with the one written.
        QTest::newRow("200,000 items") << "values" << qint64(199'996) << 1 << true;
        QTest::newRow("200,001 items") << "values" << qint64(199'997) << 1 << false;
    }

    void saveWithinTheLimits()
    {
        QFETCH(QString, fill);
        QFETCH(qint64, amount);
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
        }
        QVERIFY(WriteHive(text));
        TRegistry registry;
        QVERIFY(registry.OpenKey(Key, false));
        const QString failure =
            FailureOf([&] { registry.WriteString("New", QString(written, u'x')); });
        if (saved) {
            QCOMPARE(failure, QString());
            QVERIFY(QFileInfo(TRegistry::HivePath()).size() <= limit);
            QCOMPARE(registry.ReadString("New"), QString(written, u'x'));
        } else {
            QCOMPARE(failure, QStringLiteral("Settings file %1 would be too large: over 16 MB or "
                                             "200,000 keys and values; it was left as it was")
                                  .arg(TRegistry::HivePath()));
            QVERIFY(ReadHive() == text);
            QVERIFY(!registry.ValueExists("New"));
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
    // there is no settings folder, and every operation says so.
    void settingsFolder_data()
    {
        QTest::addColumn<QByteArray>("xdg");
        QTest::addColumn<QByteArray>("home");
        QTest::addColumn<QString>("path"); // empty when there is none
        QTest::newRow("absolute XDG_CONFIG_HOME")
            << QByteArray("/x/conf/") << QByteArray("/h") << "/x/conf/sdvigunki/registry.reg";
        QTest::newRow("relative XDG_CONFIG_HOME")
            << QByteArray("conf") << QByteArray("/h") << "/h/.config/sdvigunki/registry.reg";
        QTest::newRow("empty XDG_CONFIG_HOME")
            << QByteArray("") << QByteArray("/h") << "/h/.config/sdvigunki/registry.reg";
        QTest::newRow("root as home")
            << QByteArray() << QByteArray("/") << "/.config/sdvigunki/registry.reg";
        QTest::newRow("no home") << QByteArray() << QByteArray() << QString();
        QTest::newRow("relative home") << QByteArray("conf") << QByteArray("h") << QString();
    }

    void settingsFolder()
    {
        QFETCH(QByteArray, xdg);
        QFETCH(QByteArray, home);
        QFETCH(QString, path);
        const QByteArray oldHome = qgetenv("HOME");
        const auto set = [](const char *name, const QByteArray &value) {
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        };
        set("XDG_CONFIG_HOME", xdg);
        set("HOME", home);
        QString found;
        const QString failure = FailureOf([&] { found = TRegistry::HivePath(); });
        TRegistry registry;
        const QString openFailure = FailureOf([&] { registry.OpenKey(Key, false); });
        const bool deleted = registry.DeleteKey(Key);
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
    // have is not taken on. A save that cannot keep them (another user's file, written through
    // its ACL, cannot be given back to that user) is refused and leaves the file as it was.
    void saveKeepsWhatTheFileHad_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("saved");
        QTest::newRow("ACL of a named user") << "acl" << true;
        QTest::newRow("extended attributes") << "xattr" << true;
        QTest::newRow("folder's default ACL, none on the file") << "default acl" << true;
        QTest::newRow("another group") << "group" << true;
        QTest::newRow("another user's file, written through its ACL") << "owner" << false;
    }

    void saveKeepsWhatTheFileHad()
    {
        QFETCH(QString, kind);
        QFETCH(bool, saved);
        QVERIFY2(!QStandardPaths::findExecutable("setfacl").isEmpty() &&
                     !QStandardPaths::findExecutable("getfacl").isEmpty(),
                 "setfacl and getfacl are missing: the Debian package acl has them");
        const QString path = TRegistry::HivePath();
        const QString folder = QFileInfo(path).path();
        QVERIFY(QDir().mkpath(folder));
        if (const QString missing = NoAttributesIn(folder); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        const QByteArray before = HiveHeader + "\"A\"=\"1\"\n";
        QVERIFY(WriteHive(before));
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
        if ((kind == "group" && ::chown(name, uid_t(-1), 65534) != 0) ||
            (kind == "owner" && ::chown(name, 65534, gid_t(-1)) != 0))
            QSKIP("giving the file to another user or group needs root's right to");
        if (kind == "owner")
            QCOMPARE(Run("setfacl", {"-m", "u:" + QString::number(geteuid()) + ":rw", path}),
                     QString());
        const QString access = AccessOf(path);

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
        QCOMPARE(failure, saved ? QString() : "Failed to set data for 'B'");
        QCOMPARE(registry.ReadString("B"), saved ? "2" : "");
        if (!saved)
            QCOMPARE(ReadHive(), before);
        QCOMPARE(AccessOf(path), access);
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
