#include "FileSizeLimit.h"
#include "HiveFile.h"
#include "HiveFiles.h"
#include "PlatformError.h"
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
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <climits>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

const QString Key = QStringLiteral("Software\\Brelkon");

// A hive holding the key and nothing else, exactly as it is written.
const QByteArray Header = R"(REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Brelkon]
)";

// How many values each of the two concurrent writers stores.
constexpr int WriterValues = 200;

// How many times a writer is killed in the middle of its work, and the values it goes round.
constexpr int Kills = 200;
constexpr int KilledWriterValues = 10;

// The writers' lock as another copy of the game holds it: on an open file description of its
// own, which the kernel treats as another holder even within this process.
class HeldLock
{
public:
    HeldLock()
        : Fd(::open(qPrintable(TRegistry::HivePath() + ".lock"), O_RDWR | O_CREAT | O_CLOEXEC,
                    0666))
    {
    }
    ~HeldLock() { Release(); }
    HeldLock(const HeldLock &) = delete;
    HeldLock &operator=(const HeldLock &) = delete;
    bool Take() { return Fd >= 0 && ::flock(Fd, LOCK_EX | LOCK_NB) == 0; }
    void Release()
    {
        if (Fd >= 0)
            ::close(Fd);
        Fd = -1;
    }

private:
    int Fd;
};

// A hex value of count bytes, wrapped after firstLine bytes and then every lineBytes.
QByteArray hexValue(const QByteArray &name, int count, int firstLine, int lineBytes)
{
    QByteArray text = '"' + name + "\"=hex:";
    int onLine = 0, limit = firstLine;
    for (int i = 0; i < count; ++i) {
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

} // namespace

class TestRegistry : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> ConfigDir;

private slots:
    void init()
    {
        ConfigDir = std::make_unique<QTemporaryDir>();
        QVERIFY(ConfigDir->isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(ConfigDir->path()));
        QCOMPARE(TRegistry::HivePath(), ConfigDir->filePath("sdvigunki/registry.reg"));
    }

    void cleanup() { ConfigDir.reset(); }

    void readOperations_data()
    {
        QTest::addColumn<QByteArray>("value"); // the line of the value in the key
        QTest::addColumn<bool>("open");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QString>("string");
        QTest::addColumn<QString>("stringError");
        QTest::addColumn<int>("integer");
        QTest::addColumn<QString>("integerError");

        const QString invalid = QStringLiteral("Invalid data type for 'V'");
        const QString noData = QStringLiteral("Failed to get data for 'V'");
        QTest::newRow("REG_SZ") << QByteArray(R"("V"="Ulmeno")") << true << true << "Ulmeno"
                                << "" << 0 << noData;
        QTest::newRow("REG_SZ of 3 bytes") << QByteArray(R"("V"="ab")") << true << true << "ab"
                                           << "" << 0 << invalid;
        QTest::newRow("empty REG_SZ") << QByteArray(R"("V"="")") << true << true << ""
                                      << "" << 0 << invalid;
        QTest::newRow("REG_SZ of zero length") << QByteArray(R"("V"=hex(1):)") << true << true << ""
                                               << "" << 0 << invalid;
        QTest::newRow("REG_SZ without its zero")
            << QByteArray(R"("V"=hex(1):61,62)") << true << true << "ab"
            << "" << 0 << invalid;
        QTest::newRow("REG_SZ with an embedded zero")
            << QByteArray(R"("V"=hex(1):61,00,62,00)") << true << true << "a"
            << "" << 0 << invalid;
        QTest::newRow("REG_EXPAND_SZ, not expanded")
            << QByteArray(R"("V"=hex(2):25,48,4f,4d,45,25,00)") << true << true << "%HOME%"
            << "" << 0 << noData;
        QTest::newRow("REG_EXPAND_SZ of 4 bytes")
            << QByteArray(R"("V"=hex(2):25,41,25,00)") << true << true << "%A%"
            << "" << 0 << invalid;
        QTest::newRow("REG_DWORD")
            << QByteArray(R"("V"=dword:0000001d)") << true << true << "" << invalid << 29 << "";
        QTest::newRow("negative REG_DWORD")
            << QByteArray(R"("V"=dword:ffffffff)") << true << true << "" << invalid << -1 << "";
        QTest::newRow("lowest REG_DWORD") << QByteArray(R"("V"=dword:80000000)") << true << true
                                          << "" << invalid << INT_MIN << "";
        QTest::newRow("REG_DWORD of 2 bytes")
            << QByteArray(R"("V"=hex(4):1d,01)") << true << true << "" << invalid << 0x11d << "";
        QTest::newRow("REG_DWORD of zero length")
            << QByteArray(R"("V"=hex(4):)") << true << true << ""
            << "" << 0 << "";
        QTest::newRow("REG_DWORD of 8 bytes") << QByteArray(R"("V"=hex(4):01,00,00,00,00,00,00,00)")
                                              << true << true << "" << invalid << 0 << noData;
        QTest::newRow("REG_BINARY of 2 bytes")
            << QByteArray(R"("V"=hex:01,02)") << true << true << "" << invalid << 0 << invalid;
        QTest::newRow("REG_BINARY of 8 bytes") << QByteArray(R"("V"=hex:01,02,03,04,05,06,07,08)")
                                               << true << true << "" << invalid << 0 << noData;
        QTest::newRow("REG_BINARY of zero length")
            << QByteArray(R"("V"=hex:)") << true << true << ""
            << "" << 0 << invalid;
        QTest::newRow("REG_MULTI_SZ") << QByteArray(R"("V"=hex(7):61,00,00)") << true << true << ""
                                      << invalid << 0 << invalid;
        QTest::newRow("missing value") << QByteArray(R"("Other"="x")") << true << false << ""
                                       << "" << 0 << noData;
        QTest::newRow("only a default value") << QByteArray(R"(@="x")") << true << false << ""
                                              << "" << 0 << noData;
        QTest::newRow("no open key") << QByteArray(R"("V"=dword:00000001)") << false << false << ""
                                     << "" << 0 << noData;
    }

    void readOperations()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, open);
        QFETCH(bool, exists);
        QFETCH(QString, string);
        QFETCH(QString, stringError);
        QFETCH(int, integer);
        QFETCH(QString, integerError);

        QVERIFY(WriteHive(Header + value + '\n'));
        const QByteArray before = ReadHive();
        TRegistry registry;
        if (open)
            QVERIFY(registry.OpenKey(Key, false));

        QCOMPARE(registry.ValueExists("V"), exists);
        QString text;
        QCOMPARE(FailureOf([&] { text = registry.ReadString("V"); }), stringError);
        QCOMPARE(text, string);
        int number = 0;
        QCOMPARE(FailureOf([&] { number = registry.ReadInteger("V"); }), integerError);
        QCOMPARE(number, integer);
        QCOMPARE(ReadHive(), before); // reading never writes
    }

    void namesIgnoreAsciiCaseOnly()
    {
        QVERIFY(WriteHive(Header + "\"Pos1Xod\"=dword:0000001d\n\"Имя\"=\"a\"\n"));
        TRegistry registry;
        QVERIFY(registry.OpenKey("SOFTWARE\\brelkon", false));
        QCOMPARE(registry.ReadInteger("POS1XOD"), 29);
        QVERIFY(registry.ValueExists(QStringLiteral("Имя")));
        QVERIFY(!registry.ValueExists(QStringLiteral("ИМЯ")));

        // Names keep the case they were first written with.
        registry.WriteInteger("pos1xod", 30);
        QVERIFY(registry.OpenKey("software\\BRELKON\\Sub", true));
        QCOMPARE(ReadHive(), Header + R"("Pos1Xod"=dword:0000001e
"Имя"="a"

[HKEY_LOCAL_MACHINE\Software\Brelkon\Sub]
)");
    }

    void writeReplacesAnyType()
    {
        QVERIFY(WriteHive(Header + R"("A"=hex:01,02,03,04,05,06,07,08
"B"="text"
"C"=dword:00000001
)"));
        TRegistry registry;
        QVERIFY(registry.OpenKey(Key, false));
        registry.WriteInteger("B", -2);
        registry.WriteString("C", "x");
        registry.WriteString("A", "");
        registry.WriteInteger("D", 5);

        QCOMPARE(ReadHive(), Header + R"("A"=""
"B"=dword:fffffffe
"C"="x"
"D"=dword:00000005
)");
        QVERIFY(registry.ValueExists("A"));
        QCOMPARE(registry.ReadString("A"), "");
        QCOMPARE(registry.ReadInteger("B"), -2);
        QCOMPARE(registry.ReadString("C"), "x");
    }

    void stringRoundTrip_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("line"); // as written; empty when not worth spelling out

        // Lines with escaped or unpaired quotes are plain literals: moc misreads such raw strings.

        QTest::newRow("plain") << "S"
                               << "Ulmeno" << QByteArray(R"("S"="Ulmeno")");
        QTest::newRow("empty") << "S"
                               << "" << QByteArray(R"("S"="")");
        QTest::newRow("backslashes") << "S"
                                     << R"(C:\Games\)" << QByteArray(R"("S"="C:\\Games\\")");
        QTest::newRow("lone backslash") << "S"
                                        << R"(\)" << QByteArray(R"("S"="\\")");
        QTest::newRow("quotes") << "S"
                                << R"(say "hi")" << QByteArray("\"S\"=\"say \\\"hi\\\"\"");
        QTest::newRow("escaped quote at the end") << "S"
                                                  << R"(a\")" << QByteArray("\"S\"=\"a\\\\\\\"\"");
        QTest::newRow("outer spaces") << "S"
                                      << "  a  " << QByteArray(R"("S"="  a  ")");
        QTest::newRow("looks like syntax")
            << "S"
            << R"(;[x]="y"=hex:00)" << QByteArray("\"S\"=\";[x]=\\\"y\\\"=hex:00\"");
        QTest::newRow("Cyrillic") << "S"
                                  << "Сдвигунки" << QByteArray(R"("S"="Сдвигунки")");
        QTest::newRow("newline") << "S"
                                 << "a\nb" << QByteArray(R"("S"=hex(1):61,0a,62,00)");
        QTest::newRow("carriage return") << "S"
                                         << "a\r" << QByteArray(R"("S"=hex(1):61,0d,00)");
        QTest::newRow("long text over several lines")
            << "S" << QString(100, u'x') + "\nСдвигунки\n" + QString(100, u'y') << QByteArray();
        QTest::newRow("awkward name") << "a\"b\\c"
                                      << "v" << QByteArray("\"a\\\"b\\\\c\"=\"v\"");
        QTest::newRow("Cyrillic name") << "Имя"
                                       << "v" << QByteArray(R"("Имя"="v")");
        QTest::newRow("default value") << ""
                                       << "v" << QByteArray(R"(@="v")");
        QTest::newRow("named @") << "@"
                                 << "v" << QByteArray(R"("@"="v")");
    }

    void stringRoundTrip()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QByteArray, line);

        TRegistry writer;
        QVERIFY(writer.OpenKey(Key, true));
        writer.WriteString(name, text);
        if (!line.isEmpty())
            QCOMPARE(ReadHive(), Header + line + '\n');

        TRegistry reader;
        QVERIFY(reader.OpenKey(Key, false));
        QCOMPARE(reader.ReadString(name), text);
    }

    void integerRoundTrip_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QByteArray>("line");

        QTest::newRow("zero") << 0 << QByteArray(R"("N"=dword:00000000)");
        QTest::newRow("29") << 29 << QByteArray(R"("N"=dword:0000001d)");
        QTest::newRow("-1") << -1 << QByteArray(R"("N"=dword:ffffffff)");
        QTest::newRow("lowest") << INT_MIN << QByteArray(R"("N"=dword:80000000)");
        QTest::newRow("highest") << INT_MAX << QByteArray(R"("N"=dword:7fffffff)");
    }

    void integerRoundTrip()
    {
        QFETCH(int, number);
        QFETCH(QByteArray, line);

        TRegistry writer;
        QVERIFY(writer.OpenKey(Key, true));
        writer.WriteInteger("N", number);
        QCOMPARE(ReadHive(), Header + line + '\n');

        TRegistry reader;
        QVERIFY(reader.OpenKey(Key, false));
        QCOMPARE(reader.ReadInteger("N"), number);
    }

    // Values the program never writes itself keep every byte when the hive is saved again.
    void foreignValuesSurviveASave_data()
    {
        QTest::addColumn<QByteArray>("line");

        QTest::newRow("REG_SZ with an embedded zero") << QByteArray(R"("S"=hex(1):61,00,62,00)");
        QTest::newRow("REG_SZ without its zero") << QByteArray(R"("S"=hex(1):61,62)");
        QTest::newRow("REG_SZ with two zeros") << QByteArray(R"("S"=hex(1):61,00,00)");
        QTest::newRow("REG_SZ of zero length") << QByteArray(R"("S"=hex(1):)");
        QTest::newRow("REG_SZ not UTF-8") << QByteArray(R"("S"=hex(1):ff,fe,00)");
        QTest::newRow("REG_SZ with a line break") << QByteArray(R"("S"=hex(1):61,0a,00)");
        QTest::newRow("REG_EXPAND_SZ") << QByteArray(R"("E"=hex(2):25,41,25,00)");
        QTest::newRow("REG_DWORD of 1 byte") << QByteArray(R"("D"=hex(4):1d)");
        QTest::newRow("REG_DWORD of 5 bytes") << QByteArray(R"("D"=hex(4):01,02,03,04,05)");
        QTest::newRow("empty REG_BINARY") << QByteArray(R"("B"=hex:)");
        QTest::newRow("REG_MULTI_SZ") << QByteArray(R"("M"=hex(7):61,00,00)");
        QTest::newRow("REG_QWORD") << QByteArray(R"("Q"=hex(b):01,00,00,00,00,00,00,00)");
        QTest::newRow("REG_NONE") << QByteArray(R"("N"=hex(0):ff)");
        QTest::newRow("default value") << QByteArray(R"(@="default")");
    }

    void foreignValuesSurviveASave()
    {
        QFETCH(QByteArray, line);

        QVERIFY(WriteHive(Header + line + '\n'));
        TRegistry registry;
        QVERIFY(registry.OpenKey(Key, false));
        registry.WriteInteger("Zz", 1);
        QCOMPARE(ReadHive(), Header + line + "\n\"Zz\"=dword:00000001\n");
    }

    // The hive as regedit writes it, and as a person edits it.
    void handWrittenHive()
    {
        QVERIFY(
            WriteHive("\xEF\xBB\xBFREGEDIT4\r\n"
                      "\r\n"
                      "; the game's settings\r\n"
                      "[hkey_local_machine\\SOFTWARE\\Brelkon]\r\n"
                      "@=\"default\"\r\n"
                      "\"Long\"=hex(1):d0,a1,d0,b4,d0,b2,d0,b8,d0,b3,d1,83,d0,bd,d0,ba,d0,b8,2c,"
                      "20,\\\r\n"
                      "  d0,bf,d1,80,d0,b8,d0,b2,d0,b5,d1,82,00\r\n"
                      "  ; an indented comment\r\n"
                      "\"Xod\"=DWORD:0000001D\r\n"
                      "\"Path\"=\"C:\\\\Games\\\\\"\r\n"
                      "\r\n"
                      "[HKEY_LOCAL_MACHINE\\Software\\Brelkon\\Sub]\r\n"
                      "\"Bytes\"=hex:\\\r\n"
                      "  01,02\r\n"
                      "\r\n"
                      "[HKEY_LOCAL_MACHINE\\Software\\brelkon]\r\n"
                      "\"Late\"=dword:2a\r\n"
                      "\"xod\"=dword:0000001e\r\n"));
        TRegistry registry;
        QVERIFY(registry.OpenKey(Key, false));
        QCOMPARE(registry.ReadString(""), "default");
        QCOMPARE(registry.ReadString("Long"), QStringLiteral("Сдвигунки, привет"));
        QCOMPARE(registry.ReadInteger("Xod"), 30); // the later line wins
        QCOMPARE(registry.ReadString("Path"), R"(C:\Games\)");
        QCOMPARE(registry.ReadInteger("Late"), 42);

        QVERIFY(registry.OpenKey("Software\\Brelkon\\Sub", false));
        registry.WriteInteger("New", 1);
        // Comment and blank lines stay where they stood; the lines above a key's second section
        // go with its first value there.
        QCOMPARE(ReadHive(), R"(REGEDIT4

; the game's settings
[hkey_local_machine\SOFTWARE\Brelkon]
@="default"
"Long"="Сдвигунки, привет"
  ; an indented comment
"Xod"=dword:0000001e
"Path"="C:\\Games\\"

"Late"=dword:0000002a

[hkey_local_machine\SOFTWARE\Brelkon\Sub]
"Bytes"=hex:\
  01,02
"New"=dword:00000001
)");
    }

    void emptyHive_data()
    {
        QTest::addColumn<bool>("fileExists");
        QTest::addColumn<QByteArray>("text");

        QTest::newRow("no file") << false << QByteArray();
        QTest::newRow("empty file") << true << QByteArray();
        QTest::newRow("blank lines") << true << QByteArray("\n \r\n");
        QTest::newRow("header only") << true << QByteArray("REGEDIT4\n");
        QTest::newRow("byte order mark and header") << true << QByteArray("\xEF\xBB\xBFREGEDIT4");
    }

    void emptyHive()
    {
        QFETCH(bool, fileExists);
        QFETCH(QByteArray, text);

        if (fileExists)
            QVERIFY(WriteHive(text));
        TRegistry registry;
        QVERIFY(!registry.OpenKey(Key, false));
        QVERIFY(!registry.DeleteKey(Key));
        QCOMPARE(QFile::exists(TRegistry::HivePath()), fileExists);
        QCOMPARE(ReadHive(), text);

        QVERIFY(registry.OpenKey(Key, true));
        QCOMPARE(ReadHive(), Header);
    }

    void openKey()
    {
        TRegistry registry;
        QCOMPARE(FailureOf([&] { registry.WriteString("X", "1"); }), "Failed to set data for 'X'");
        QVERIFY(!QDir(ConfigDir->path()).exists("sdvigunki"));

        // Opening a key that is there writes nothing.
        QVERIFY(WriteHive(Header + "; kept only while nobody writes\n"));
        QVERIFY(registry.OpenKey(Key, true));
        QCOMPARE(ReadHive(), Header + "; kept only while nobody writes\n");
        registry.WriteString("X", "1");

        // After a failed open no key is open.
        QVERIFY(!registry.OpenKey("Software\\Missing", false));
        QVERIFY(!registry.ValueExists("X"));
        QCOMPARE(FailureOf([&] { registry.WriteString("X", "2"); }), "Failed to set data for 'X'");
        QVERIFY(registry.OpenKey(Key, false));
        QCOMPARE(registry.ReadString("X"), "1");
        registry.CloseKey();
        QVERIFY(!registry.ValueExists("X"));

        // Paths with an empty name in them are no keys.
        const QByteArray before = ReadHive();
        for (const QString path : {"", "\\Software", "Software\\", "Software\\\\Brelkon"}) {
            QVERIFY2(!registry.OpenKey(path, true), qPrintable(path));
            QVERIFY2(!registry.DeleteKey(path), qPrintable(path));
        }
        QCOMPARE(ReadHive(), before);
    }

    void subkeysAndDeleteKey()
    {
        TRegistry registry;
        QVERIFY(registry.OpenKey("Software\\Brelkon\\A\\B", true));
        registry.WriteInteger("Deep", 1);
        QVERIFY(registry.OpenKey("Software\\Brelkon\\C", true));
        QVERIFY(registry.OpenKey(Key, true));
        registry.WriteString("InstDir", "/x/");
        QVERIFY(registry.OpenKey("Software\\Other", true));
        registry.WriteString("Keep", "yes");
        QCOMPARE(ReadHive(), R"(REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Brelkon]
"InstDir"="/x/"

[HKEY_LOCAL_MACHINE\Software\Brelkon\A\B]
"Deep"=dword:00000001

[HKEY_LOCAL_MACHINE\Software\Brelkon\C]

[HKEY_LOCAL_MACHINE\Software\Other]
"Keep"="yes"
)");

        QVERIFY(registry.DeleteKey("SOFTWARE\\brelkon"));
        QCOMPARE(ReadHive(), R"(REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Other]
"Keep"="yes"
)");
        QVERIFY(!registry.OpenKey("Software\\Brelkon\\A\\B", false));
        QVERIFY(!registry.OpenKey(Key, false));
        QVERIFY(registry.OpenKey("Software\\Other", false));
        QCOMPARE(registry.ReadString("Keep"), "yes");

        QVERIFY(!registry.DeleteKey(Key));
        QVERIFY(registry.DeleteKey("Software\\Other"));
        // The parent stays, now as an empty key.
        QCOMPARE(ReadHive(), "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software]\n");
        QVERIFY(registry.OpenKey("Software", false));
    }

    // Each operation sees what other accessors and processes did last.
    void changesFromOutside()
    {
        TRegistry mine;
        QVERIFY(mine.OpenKey(Key, true));
        mine.WriteString("A", "1");
        QVERIFY(WriteHive(Header + "\"A\"=\"2\"\n"));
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
        QVERIFY(WriteFile(path, Header + "\"A\"=\"1\"\n"));
        TRegistry registry;
        QVERIFY(registry.OpenKey(Key, false));
        QCOMPARE(registry.ReadString("A"), "1");
        const QDateTime modified = QFileInfo(path).lastModified();
        if (inPlace) {
            // Later by a whole second, as a coarse clock could not tell otherwise.
            QVERIFY(WriteFile(path, Header + "\"A\"=\"2\"\n"));
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(modified.addSecs(1), QFileDevice::FileModificationTime));
        } else {
            QVERIFY(WriteFile(path + ".new", Header + "\"A\"=\"2\"\n"));
            QFile file(path + ".new");
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
            file.close();
            QVERIFY(std::rename(qPrintable(path + ".new"), qPrintable(path)) == 0);
        }
        QCOMPARE(QFileInfo(path).lastModified() == modified, sameTime);
        QCOMPARE(registry.ReadString("A"), "2");
    }

    // Comment and blank lines a person wrote stay where they stand when values are written.
    void commentsKept_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        const QByteArray key = "[HKEY_LOCAL_MACHINE\\Software\\Brelkon]\n";
        QTest::newRow("above the key and between values")
            << "REGEDIT4\n\n; my settings\n\n" + key + "\"A\"=\"1\"\n\n; the best\n\"B\"=\"2\"\n"
            << "REGEDIT4\n\n; my settings\n\n" + key +
                   "\"A\"=\"1\"\n\n; the best\n\"B\"=\"new\"\n\"C\"=dword:00000003\n";
        QTest::newRow("at the end")
            << Header + "\"B\"=\"2\"\n\n;; end\n  \n"
            << Header + "\"B\"=\"new\"\n\"C\"=dword:00000003\n\n;; end\n  \n";
        QTest::newRow("blank lines before the header, CRLF endings")
            << "\r\n\r\nREGEDIT4\r\n\r\n" + key.chopped(1) + "\r\n;x\r\n\"B\"=\"2\"\r\n"
            << "\n\nREGEDIT4\n\n" + key + ";x\n\"B\"=\"new\"\n\"C\"=dword:00000003\n";
        QTest::newRow("above another key")
            << Header + "\"B\"=\"2\"\n\n; other\n[HKEY_LOCAL_MACHINE\\Software\\Other]\n"
            << Header + "\"B\"=\"new\"\n\"C\"=dword:00000003\n\n; other\n"
                        "[HKEY_LOCAL_MACHINE\\Software\\Other]\n";
    }
    void commentsKept()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QVERIFY(WriteHive(before));
        TRegistry registry;
        QVERIFY(registry.OpenKey(Key, true));
        registry.WriteString("B", "new");
        registry.WriteInteger("C", 3);
        QCOMPARE(ReadHive(), after);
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
            const QByteArray text = Header + "\"A\"=\"1\"\n;";
            return text + QByteArray(size - text.size() - 1, 'x') + '\n';
        };
        TRegistry registry;
        QVERIFY(WriteFile(path, Header + "\"A\"=\"1\"\n"));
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

    // Hex data keeps the line wrapping the file gave it when the hive is saved again; data the
    // program writes itself is wrapped within 80 columns.
    void hexWrappingKept_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("bytes");
        QTest::newRow("one long line") << hexValue("B", 300, 300, 0) << 300;
        QTest::newRow("as regedit wraps") << hexValue("B", 300, 21, 25) << 300;
        QTest::newRow("32 bytes a line") << hexValue("B", 300, 32, 32) << 300;
        QTest::newRow("nothing on the first line") << hexValue("B", 40, 0, 16) << 40;
        QTest::newRow("last line full") << hexValue("B", 48, 16, 16) << 48;
        QTest::newRow("other type") << QByteArray("\"E\"=hex(2):25,41,25,\\\n  00\n") << 4;
    }
    void hexWrappingKept()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, bytes);
        QVERIFY(WriteHive(Header + line));
        TRegistry registry;
        QVERIFY(registry.OpenKey(Key, false));
        registry.WriteInteger("Zz", 1);
        QCOMPARE(ReadHive(), Header + line + "\"Zz\"=dword:00000001\n");

        // Other data in its place is wrapped anew.
        registry.WriteString("B", QString(bytes, u'x') + "\n");
        registry.WriteString("E", QString(bytes, u'y') + "\n");
        for (const QByteArray &written : ReadHive().split('\n'))
            QVERIFY2(written.size() <= 80, written.constData());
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
        QByteArray text = Header;
        if (fill == "bytes") {
            // Wrapped wider than regedit would: written anew in 80 columns it would not fit.
            const QByteArray line = hexValue("H", 10000, 40, 40);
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
        QCOMPARE(registry.ReadString("Pos1Name"), "Ulmeno");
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
        QCOMPARE(FailureOf([&] { registry.WriteString("Pos1Name", "Ann"); }), inUse);
        QVERIFY(clock.elapsed() >= 5000);
        QVERIFY(ticks > 0);
        QCOMPARE(FailureOf([&] { registry.DeleteKey(Key); }), inUse);
        QCOMPARE(ReadHive(), before);
        QCOMPARE(SaveLeftovers(), QStringList());

        // The other copy ends its save while this one waits.
        QTimer::singleShot(300, this, [&] { other.Release(); });
        registry.WriteString("Pos1Name", "Ann");
        QCOMPARE(registry.ReadString("Pos1Name"), "Ann");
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
        QTest::newRow("values missing") << Header + "\"InstDir\"=\"/mine/\"\n"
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
        QTest::newRow("key deletion") << Header + "[-HKEY_LOCAL_MACHINE\\Software\\Brelkon]\n" << 4;
        QTest::newRow("empty key name") << Header + "[HKEY_LOCAL_MACHINE\\Software\\\\Brelkon]\n"
                                        << 4;
        QTest::newRow("unclosed section") << Header + "[HKEY_LOCAL_MACHINE\\Software\n" << 4;
        QTest::newRow("value before any section") << QByteArray("REGEDIT4\n\"A\"=\"b\"\n") << 2;
        QTest::newRow("unknown escape") << Header + R"("A"="a\nb")" << 4;
        // Unpaired quotes as plain literals: moc misreads such raw strings.
        QTest::newRow("unterminated string") << Header + "\"A\"=\"abc" + "\n" << 4;
        QTest::newRow("unterminated name") << Header + "\"A=dword:00000001" << 4;
        QTest::newRow("text after the string") << Header + R"("A"="b" ;x)" << 4;
        QTest::newRow("no equals sign") << Header + R"("A" "b")" << 4;
        QTest::newRow("value deletion") << Header + R"("A"=-)" << 4;
        QTest::newRow("unknown type") << Header + R"("A"=string:abc)" << 4;
        QTest::newRow("dword of 9 digits") << Header + R"("A"=dword:000000001)" << 4;
        QTest::newRow("dword with 0x") << Header + R"("A"=dword:0x1f)" << 4;
        QTest::newRow("negative dword") << Header + R"("A"=dword:-1)" << 4;
        QTest::newRow("empty dword") << Header + R"("A"=dword:)" << 4;
        QTest::newRow("bad hex digit") << Header + R"("A"=hex:0g)" << 4;
        QTest::newRow("hex byte of 3 digits") << Header + R"("A"=hex:100)" << 4;
        QTest::newRow("missing byte") << Header + R"("A"=hex:01,,02)" << 4;
        QTest::newRow("trailing comma") << Header + R"("A"=hex:01,)" << 4;
        QTest::newRow("bad type number") << Header + R"("A"=hex(z):00)" << 4;
        QTest::newRow("empty type number") << Header + R"("A"=hex():00)" << 4;
        QTest::newRow("bad byte on a continuation line") << Header + "\"A\"=hex:01,\\\n  02,zz\n"
                                                         << 5;
        QTest::newRow("continued past the end") << Header + "\"A\"=hex:01,\\" << 4;
        QTest::newRow("continued by a blank line") << Header + "\"A\"=hex:01,\\\n\n" << 5;
        QTest::newRow("garbage after good lines") << Header + "\"A\"=\"b\"\n\n; fine\nhello\n" << 7;
        QTest::newRow("not UTF-8") << Header + "\"A\"=\"\xff\"\n" << 4;
        QTest::newRow("first damage counts") << Header + "x\n[HKEY_CURRENT_USER]\n" << 4;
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
        QCOMPARE(ReadHive(), Header);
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
        const QByteArray before = Header + "\"Pad\"=\"" + QByteArray(300, 'p') + "\"\n";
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
    TestRegistry test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_registry.moc"
