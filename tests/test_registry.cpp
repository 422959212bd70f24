// The settings accessor through its own calls: reading and writing values of every type, keys,
// and what a save keeps of a file a person wrote.
#include "platform/PlatformError.h"
#include "store/Registry.h"
#include "tests/HiveFiles.h"
#include "tests/TestFiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <climits>
#include <memory>

namespace
{

// The path leaves out the root: a section in the file spells the same key as
// HKEY_LOCAL_MACHINE\Software\Brelkon. Tests that need another spelling or another key write it
// out themselves.
const QString Key = QStringLiteral("Software\\Brelkon");

} // namespace

// The tests share one pattern: put exact bytes in the settings file or leave it absent, act
// through TRegistry, then compare the whole file byte for byte with what is expected. Comparing
// the whole file catches a stray change to a neighbouring line as well as a wrong value.
class TestRegistry : public QObject
{
    Q_OBJECT

private:
    // Held by pointer so that init can build a new folder and cleanup can destroy it around each
    // data row, while the test object itself lives through the whole run.
    std::unique_ptr<SettingsFolder> ConfigDir;

private slots:
    // Qt Test calls this before each test function, once per data row, so a row starts with no
    // settings file unless it writes one. When the check here fails, the test function of that row
    // is not run.
    void init()
    {
        ConfigDir = std::make_unique<SettingsFolder>();
        QVERIFY(ConfigDir->ready());
    }

    // Runs after each row, a failed one included, so a file left by one row can't be read by the
    // next.
    void cleanup() { ConfigDir.reset(); }

    // Each row gives one value line and what both read calls make of it. An empty error column
    // means the call returned normally; with an error the result column holds the untouched
    // starting value, "" or 0.
    void readOperations_data()
    {
        QTest::addColumn<QByteArray>("value"); // the line of the value in the key
        QTest::addColumn<bool>("open");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QString>("string");
        QTest::addColumn<QString>("stringError");
        QTest::addColumn<int>("integer");
        QTest::addColumn<QString>("integerError");

        // The rows fix which message an integer read gives. Data longer than 4 bytes fails with
        // noData whatever its type, and so does a missing value; data of 4 bytes or fewer but of a
        // type other than REG_DWORD fails with invalid.
        const QString invalid = QStringLiteral("Invalid data type for 'V'");
        const QString noData = QStringLiteral("Failed to get data for 'V'");
        // Six letters and the closing zero make 7 bytes, more than an integer holds, so the length
        // decides before the type does.
        QTest::newRow("REG_SZ") << QByteArray(R"("V"="Ulmeno")") << true << true << "Ulmeno"
                                << "" << 0 << noData;
        // With its closing zero this is 3 bytes, which would fit an integer, so here the type is
        // what fails.
        QTest::newRow("REG_SZ of 3 bytes") << QByteArray(R"("V"="ab")") << true << true << "ab"
                                           << "" << 0 << invalid;
        QTest::newRow("empty REG_SZ") << QByteArray(R"("V"="")") << true << true << ""
                                      << "" << 0 << invalid;
        QTest::newRow("REG_SZ of zero length") << QByteArray(R"("V"=hex(1):)") << true << true << ""
                                               << "" << 0 << invalid;
        // The text is taken whole when no zero ends it; the last letter must not be cut off as if
        // it were the zero.
        QTest::newRow("REG_SZ without its zero")
            << QByteArray(R"("V"=hex(1):61,62)") << true << true << "ab"
            << "" << 0 << invalid;
        // Reading stops at the first zero: 61,00,62,00 gives "a", and the "b" after it is not
        // seen.
        QTest::newRow("REG_SZ with an embedded zero")
            << QByteArray(R"("V"=hex(1):61,00,62,00)") << true << true << "a"
            << "" << 0 << invalid;
        // The text between the percent signs comes back as stored, without the environment
        // variable put in its place.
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
        // The 32 bits are read as a signed number, so 80000000 is the lowest int and not a
        // failure.
        QTest::newRow("lowest REG_DWORD") << QByteArray(R"("V"=dword:80000000)") << true << true
                                          << "" << invalid << INT_MIN << "";
        // Short data counts as the low bytes, lowest first, with zeros above: 1d,01 is 0x011d, or
        // 285.
        QTest::newRow("REG_DWORD of 2 bytes")
            << QByteArray(R"("V"=hex(4):1d,01)") << true << true << "" << invalid << 0x11d << "";
        // With no bytes at all, a REG_DWORD reads as 0 and also as an empty string, both without
        // an error.
        QTest::newRow("REG_DWORD of zero length")
            << QByteArray(R"("V"=hex(4):)") << true << true << ""
            << "" << 0 << "";
        // Data that is too long is refused, not cut down: the low four bytes would give 1, yet the
        // read fails.
        QTest::newRow("REG_DWORD of 8 bytes") << QByteArray(R"("V"=hex(4):01,00,00,00,00,00,00,00)")
                                              << true << true << "" << invalid << 0 << noData;
        QTest::newRow("REG_BINARY of 2 bytes")
            << QByteArray(R"("V"=hex:01,02)") << true << true << "" << invalid << 0 << invalid;
        QTest::newRow("REG_BINARY of 8 bytes") << QByteArray(R"("V"=hex:01,02,03,04,05,06,07,08)")
                                               << true << true << "" << invalid << 0 << noData;
        // A string read accepts empty data even of a binary type, while the integer read still
        // objects to the type.
        QTest::newRow("REG_BINARY of zero length")
            << QByteArray(R"("V"=hex:)") << true << true << ""
            << "" << 0 << invalid;
        QTest::newRow("REG_MULTI_SZ") << QByteArray(R"("V"=hex(7):61,00,00)") << true << true << ""
                                      << invalid << 0 << invalid;
        // The two calls differ on a missing value: ReadString quietly gives an empty string,
        // ReadInteger fails. A caller that must tell missing from empty has to ask ValueExists.
        QTest::newRow("missing value") << QByteArray(R"("Other"="x")") << true << false << ""
                                       << "" << 0 << noData;
        // The default value has an empty name, so it doesn't answer for a value that is missing.
        QTest::newRow("only a default value") << QByteArray(R"(@="x")") << true << false << ""
                                              << "" << 0 << noData;
        // The value is in the file, but with no key open the accessor behaves as if it were
        // missing.
        QTest::newRow("no open key") << QByteArray(R"("V"=dword:00000001)") << false << false << ""
                                     << "" << 0 << noData;
    }

    // Runs the three read calls on one value and checks that the file is the same afterwards. The
    // value line can follow HiveHeader directly because that text ends with the section line of
    // Key.
    void readOperations()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, open);
        QFETCH(bool, exists);
        QFETCH(QString, string);
        QFETCH(QString, stringError);
        QFETCH(int, integer);
        QFETCH(QString, integerError);

        QVERIFY(WriteHive(HiveHeader + value + '\n'));
        const QByteArray before = ReadHive();
        TRegistry registry;
        if (open)
            QVERIFY(registry.OpenKey(Key, false));

        QCOMPARE(registry.ValueExists("V"), exists);
        QString text;
        // FailureOf gives the message of the failure, or an empty string when there was none. The
        // assignment sits inside the call, so a failing read leaves text empty, as the string
        // column expects.
        QCOMPARE(FailureOf([&] { text = registry.ReadString("V"); }), stringError);
        QCOMPARE(text, string);
        int number = 0;
        QCOMPARE(FailureOf([&] { number = registry.ReadInteger("V"); }), integerError);
        QCOMPARE(number, integer);
        QCOMPARE(ReadHive(), before); // reading never writes
    }

    // Case is ignored for Latin letters in key and value names, but Cyrillic capitals make a
    // different name.
    void namesIgnoreAsciiCaseOnly()
    {
        QVERIFY(WriteHive(HiveHeader + "\"Pos1Xod\"=dword:0000001d\n\"Имя\"=\"a\"\n"));
        TRegistry registry;
        QVERIFY(registry.OpenKey("SOFTWARE\\brelkon", false));
        QCOMPARE(registry.ReadInteger("POS1XOD"), 29);
        QVERIFY(registry.ValueExists(QStringLiteral("Имя")));
        QVERIFY(!registry.ValueExists(QStringLiteral("ИМЯ")));

        // Names keep the case they were first written with.
        registry.WriteInteger("pos1xod", 30);
        // The new section takes the parent's spelling from the file, Software\Brelkon, and not the
        // one in this call; just the new part, Sub, is spelled as given.
        QVERIFY(registry.OpenKey("software\\BRELKON\\Sub", true));
        QCOMPARE(ReadHive(), HiveHeader + R"("Pos1Xod"=dword:0000001e
"Имя"="a"

[HKEY_LOCAL_MACHINE\Software\Brelkon\Sub]
)");
    }

    // A write changes the type along with the data. The values are written in the order B, C, A,
    // yet the lines keep their places in the file, and only the new name D is added at the end.
    void writeReplacesAnyType()
    {
        QVERIFY(WriteHive(HiveHeader + R"("A"=hex:01,02,03,04,05,06,07,08
"B"="text"
"C"=dword:00000001
)"));
        TRegistry registry;
        QVERIFY(registry.OpenKey(Key, false));
        registry.WriteInteger("B", -2);
        registry.WriteString("C", "x");
        registry.WriteString("A", "");
        registry.WriteInteger("D", 5);

        QCOMPARE(ReadHive(), HiveHeader + R"("A"=""
"B"=dword:fffffffe
"C"="x"
"D"=dword:00000005
)");
        // An empty string is a stored value, so A must still exist after being set to one.
        QVERIFY(registry.ValueExists("A"));
        QCOMPARE(registry.ReadString("A"), "");
        QCOMPARE(registry.ReadInteger("B"), -2);
        QCOMPARE(registry.ReadString("C"), "x");
    }

    // Names and texts that could break the line syntax, each with the line it must produce.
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
        // Backslash and quote are each escaped, so the text ends in three backslashes and a quote
        // before the closing quote. A reader must take the backslashes in pairs from the left, or
        // it would end the string in the wrong place.
        QTest::newRow("escaped quote at the end") << "S"
                                                  << R"(a\")" << QByteArray("\"S\"=\"a\\\\\\\"\"");
        QTest::newRow("outer spaces") << "S"
                                      << "  a  " << QByteArray(R"("S"="  a  ")");
        // Inside the quotes a semicolon, bracket or equals sign is plain text and must not start a
        // comment, a section or a value.
        QTest::newRow("looks like syntax")
            << "S"
            << R"(;[x]="y"=hex:00)" << QByteArray("\"S\"=\";[x]=\\\"y\\\"=hex:00\"");
        QTest::newRow("Cyrillic") << "S"
                                  << "Сдвигунки" << QByteArray(R"("S"="Сдвигунки")");
        // A quoted value has to stay on one line, so text with a line break is written as hex
        // bytes, the closing zero included.
        QTest::newRow("newline") << "S"
                                 << "a\nb" << QByteArray(R"("S"=hex(1):61,0a,62,00)");
        QTest::newRow("carriage return") << "S"
                                         << "a\r" << QByteArray(R"("S"=hex(1):61,0d,00)");
        // In UTF-8 this is 100 + 1 + 18 + 1 + 100 bytes and a closing zero, 221 in all, too much
        // for one wrapped line. The row checks only that the continued lines read back as the same
        // text.
        QTest::newRow("long text over several lines")
            << "S" << QString(100, u'x') + "\nСдвигунки\n" + QString(100, u'y') << QByteArray();
        QTest::newRow("awkward name") << "a\"b\\c"
                                      << "v" << QByteArray("\"a\\\"b\\\\c\"=\"v\"");
        QTest::newRow("Cyrillic name") << "Имя"
                                       << "v" << QByteArray(R"("Имя"="v")");
        // An empty name is written as a bare @. The next row's name, a real "@", is quoted, which
        // keeps the two apart.
        QTest::newRow("default value") << ""
                                       << "v" << QByteArray(R"(@="v")");
        QTest::newRow("named @") << "@"
                                 << "v" << QByteArray(R"("@"="v")");
    }

    // The folder starts without a file, so the whole expected file is the header and this one
    // line.
    void stringRoundTrip()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QByteArray, line);

        TRegistry writer;
        QVERIFY(writer.OpenKey(Key, true));
        writer.WriteString(name, text);
        if (!line.isEmpty())
            QCOMPARE(ReadHive(), HiveHeader + line + '\n');

        // A second accessor reads the text back, so nothing kept in the writer object can stand in
        // for what the file holds.
        TRegistry reader;
        QVERIFY(reader.OpenKey(Key, false));
        QCOMPARE(reader.ReadString(name), text);
    }

    // Numbers are written as eight lower-case hex digits of their two's complement form, so -1
    // becomes ffffffff.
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

    // Checks the written line and the value read back separately; a matching mistake in writing
    // and reading would pass the second check but not the first.
    void integerRoundTrip()
    {
        QFETCH(int, number);
        QFETCH(QByteArray, line);

        TRegistry writer;
        QVERIFY(writer.OpenKey(Key, true));
        writer.WriteInteger("N", number);
        QCOMPARE(ReadHive(), HiveHeader + line + '\n');

        TRegistry reader;
        QVERIFY(reader.OpenKey(Key, false));
        QCOMPARE(reader.ReadInteger("N"), number);
    }

    // Values the program never writes itself keep every byte when the hive is saved again.
    void foreignValuesSurviveASave_data()
    {
        QTest::addColumn<QByteArray>("line");

        // ReadString sees only "a" here, so a save that rebuilt the line from the text read would
        // lose the bytes after the first zero.
        QTest::newRow("REG_SZ with an embedded zero") << QByteArray(R"("S"=hex(1):61,00,62,00)");
        // This reads as "ab" just as a normal string does, but writing it as one would add a zero
        // that the file doesn't have.
        QTest::newRow("REG_SZ without its zero") << QByteArray(R"("S"=hex(1):61,62)");
        QTest::newRow("REG_SZ with two zeros") << QByteArray(R"("S"=hex(1):61,00,00)");
        QTest::newRow("REG_SZ of zero length") << QByteArray(R"("S"=hex(1):)");
        // The bytes ff,fe are not valid UTF-8, so they can't survive a trip through decoded text
        // and must be kept as bytes.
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

    // Writing the unrelated value Zz forces a save. Its line goes after the one under test, which
    // must come out unchanged.
    void foreignValuesSurviveASave()
    {
        QFETCH(QByteArray, line);

        QVERIFY(WriteHive(HiveHeader + line + '\n'));
        TRegistry registry;
        QVERIFY(registry.OpenKey(Key, false));
        registry.WriteInteger("Zz", 1);
        QCOMPARE(ReadHive(), HiveHeader + line + "\n\"Zz\"=dword:00000001\n");
    }

    // The hive as regedit writes it, and as a person edits it.
    void handWrittenHive()
    {
        // Puts many liberties in one file: a byte order mark, CRLF ends, mixed case, continued hex
        // lines, an indented comment, and one key split over two sections with another key between
        // them.
        QByteArray before =
            "\xEF\xBB\xBFREGEDIT4\r\n"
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
            "\"xod\"=dword:0000001e\r\n";
        QVERIFY(WriteHive(before));
        TRegistry registry;
        QVERIFY(registry.OpenKey(Key, false));
        // The empty name asks for the default value, the @ line.
        QCOMPARE(registry.ReadString(""), "default");
        QCOMPARE(registry.ReadString("Long"), QStringLiteral("Сдвигунки, привет"));
        QCOMPARE(registry.ReadInteger("Xod"), 30); // the later line wins
        QCOMPARE(registry.ReadString("Path"), R"(C:\Games\)");
        // The value stands in the second section of the same key, so sections whose names differ
        // only in case are read as one key. Two hex digits are enough: 2a is 42.
        QCOMPARE(registry.ReadInteger("Late"), 42);

        QVERIFY(registry.OpenKey("Software\\Brelkon\\Sub", false));
        registry.WriteInteger("New", 1);
        // Only the new value's line is written, in the file's line ends, after the key's last
        // value; every other byte stays as it was.
        before.replace("  01,02\r\n", "  01,02\r\n\"New\"=dword:00000001\r\n");
        QCOMPARE(ReadHive(), before);

        // A name given twice is written in the place of its first line, and its later line goes.
        QVERIFY(registry.OpenKey(Key, false));
        // 31 is 1f in hex. The kept line is the one in the first section, with its spelling "Xod";
        // the duplicate goes from the later section, where "Late" stays.
        registry.WriteInteger("XOD", 31);
        before.replace("\"Xod\"=DWORD:0000001D\r\n", "\"Xod\"=dword:0000001f\r\n")
            .replace("\"xod\"=dword:0000001e\r\n", "");
        QCOMPARE(ReadHive(), before);
    }

    // Files that hold no key yet, with the bytes expected once one is created. Blank lines and a
    // byte order mark already there stay in front, and an existing header is completed, not
    // repeated.
    void emptyHive_data()
    {
        QTest::addColumn<bool>("fileExists");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("created"); // once the key is created

        QTest::newRow("no file") << false << QByteArray() << HiveHeader;
        QTest::newRow("empty file") << true << QByteArray() << HiveHeader;
        QTest::newRow("blank lines") << true << QByteArray("\n \r\n") << "\n \r\n" + HiveHeader;
        QTest::newRow("header only") << true << QByteArray("REGEDIT4\n") << HiveHeader;
        QTest::newRow("byte order mark and header")
            << true << QByteArray("\xEF\xBB\xBFREGEDIT4") << "\xEF\xBB\xBF" + HiveHeader;
    }

    // First the calls that must fail without touching the disk, then the creation of the key.
    void emptyHive()
    {
        QFETCH(bool, fileExists);
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, created);

        if (fileExists)
            QVERIFY(WriteHive(text));
        TRegistry registry;
        QVERIFY(!registry.OpenKey(Key, false));
        QVERIFY(!registry.DeleteKey(Key));
        // ReadHive gives empty bytes both for a missing file and for an empty one, so the file's
        // existence is checked on its own.
        QCOMPARE(QFile::exists(TRegistry::HivePath()), fileExists);
        QCOMPARE(ReadHive(), text);

        QVERIFY(registry.OpenKey(Key, true));
        QCOMPARE(ReadHive(), created);
    }

    void openKey()
    {
        TRegistry registry;
        QCOMPARE(FailureOf([&] { registry.WriteString("X", "1"); }), "Failed to set data for 'X'");
        QVERIFY(!QDir(ConfigDir->path()).exists("sdvigunki"));

        // Opening a key that is there writes nothing.
        QVERIFY(WriteHive(HiveHeader + "; kept only while nobody writes\n"));
        QVERIFY(registry.OpenKey(Key, true));
        QCOMPARE(ReadHive(), HiveHeader + "; kept only while nobody writes\n");
        registry.WriteString("X", "1");

        // After a failed open no key is open.
        QVERIFY(!registry.OpenKey("Software\\Missing", false));
        QVERIFY(!registry.ValueExists("X"));
        QCOMPARE(FailureOf([&] { registry.WriteString("X", "2"); }), "Failed to set data for 'X'");
        QVERIFY(registry.OpenKey(Key, false));
        QCOMPARE(registry.ReadString("X"), "1");
        registry.CloseKey();
        QVERIFY(!registry.ValueExists("X"));

        // Paths with an empty name in them, or deeper than a read takes, are no keys.
        QVERIFY(registry.OpenKey(QString("k\\").repeated(510) + "k", true));
        const QByteArray before = ReadHive();
        for (const QString &path :
             {QString(), QString("\\Software"), QString("Software\\"),
              QString("Software\\\\Brelkon"), QString("k\\").repeated(511) + "k"}) {
            QVERIFY2(!registry.OpenKey(path, true), qPrintable(path));
            QVERIFY2(!registry.DeleteKey(path), qPrintable(path));
        }
        QCOMPARE(ReadHive(), before);
    }

    // Builds a small tree of keys, then removes it branch by branch.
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
        // A has no section of its own, as the path of A\B already implies it, while the empty key
        // C needs one to exist at all. Brelkon is written above its subkeys although its section
        // came after theirs.
        QCOMPARE(ReadHive(), R"(REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Brelkon]
"InstDir"="/x/"

[HKEY_LOCAL_MACHINE\Software\Brelkon\A\B]
"Deep"=dword:00000001

[HKEY_LOCAL_MACHINE\Software\Brelkon\C]

[HKEY_LOCAL_MACHINE\Software\Other]
"Keep"="yes"
)");

        // Deleting a key takes its whole subtree, A\B and C included, and ignores case in the
        // path. The neighbour key Other must stay untouched.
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
        // The parent had no lines of its own, only those of its subkeys: it goes with them, and
        // every other byte stays.
        QCOMPARE(ReadHive(), "REGEDIT4\n");
        QVERIFY(!registry.OpenKey("Software", false));
        QVERIFY(registry.OpenKey("Software\\Other", true));
        QVERIFY(registry.DeleteKey("Software\\Other"));
        QCOMPARE(ReadHive(), "REGEDIT4\n");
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
        // The new value goes right after the key's last value, not at the end of the file, so the
        // closing comment stays last.
        QTest::newRow("at the end")
            << HiveHeader + "\"B\"=\"2\"\n\n;; end\n  \n"
            << HiveHeader + "\"B\"=\"new\"\n\"C\"=dword:00000003\n\n;; end\n  \n";
        // Chopping the line feed off the key line lets a CRLF follow it. The added line must take
        // the CRLF ending too.
        QTest::newRow("blank lines before the header, CRLF endings")
            << "\r\n\r\nREGEDIT4\r\n\r\n" + key.chopped(1) + "\r\n;x\r\n\"B\"=\"2\"\r\n"
            << "\r\n\r\nREGEDIT4\r\n\r\n" + key.chopped(1) +
                   "\r\n;x\r\n\"B\"=\"new\"\r\n\"C\"=dword:00000003\r\n";
        // The comment above the next section stays with that section; the new value must not slip
        // in between or below them.
        QTest::newRow("above another key")
            << HiveHeader + "\"B\"=\"2\"\n\n; other\n[HKEY_LOCAL_MACHINE\\Software\\Other]\n"
            << HiveHeader + "\"B\"=\"new\"\n\"C\"=dword:00000003\n\n; other\n"
                            "[HKEY_LOCAL_MACHINE\\Software\\Other]\n";
    }

    // One write replaces a value that is there and the other adds a new one, so each row covers
    // both ways a line can change.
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

    // Hex data keeps the line wrapping the file gave it when the hive is saved again; data the
    // program writes itself is wrapped within 80 columns.
    void hexWrappingKept_data()
    {
        // HexValue takes the name, the number of bytes, then how many stand on the first line and
        // on each later one. With 300, 21 and 25 that is 21 bytes, eleven lines of 25 and a last
        // line of 4.
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("bytes");
        QTest::newRow("one long line") << HexValue("B", 300, 300, 0) << 300;
        QTest::newRow("as regedit wraps") << HexValue("B", 300, 21, 25) << 300;
        QTest::newRow("32 bytes a line") << HexValue("B", 300, 32, 32) << 300;
        QTest::newRow("nothing on the first line") << HexValue("B", 40, 0, 16) << 40;
        // 48 bytes fill three lines of 16 exactly, the case where a stray continuation mark or an
        // empty last line could appear.
        QTest::newRow("last line full") << HexValue("B", 48, 16, 16) << 48;
        QTest::newRow("other type") << QByteArray("\"E\"=hex(2):25,41,25,\\\n  00\n") << 4;
    }

    void hexWrappingKept()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, bytes);
        QVERIFY(WriteHive(HiveHeader + line));
        TRegistry registry;
        QVERIFY(registry.OpenKey(Key, false));
        // An unrelated write makes the save happen while the hex value itself stays as it is.
        registry.WriteInteger("Zz", 1);
        QCOMPARE(ReadHive(), HiveHeader + line + "\"Zz\"=dword:00000001\n");

        // Other data in its place is wrapped anew.
        registry.WriteString("B", QString(bytes, u'x') + "\n");
        registry.WriteString("E", QString(bytes, u'y') + "\n");
        // Splitting removes the line feed, so the limit of 80 counts only the characters of the
        // line itself, its continuation mark included.
        for (const QByteArray &written : ReadHive().split('\n'))
            QVERIFY2(written.size() <= 80, written.constData());
    }
};

// Starts the tests with a QCoreApplication only, so they run without a display.
QTEST_GUILESS_MAIN(TestRegistry)
#include "test_registry.moc"
