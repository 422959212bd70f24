// The hive's text without any file: bytes from memory parsed into keys and values, the limits
// of what a hive holds, and the text written back.
#include "store/HiveText.h"

#include <QTest>
#include <functional>

namespace
{

// Tests a registry-text parser and writer on text held in memory, from rows that pair an input
// with the expected outcome. Qt Test runs each test slot once per row that its _data slot adds.
// One test checks the line at which parsing stops, another that an unchanged hive gives back its
// exact bytes, and the last parses a text, applies the row's change and compares what is written.
// The helpers build long or deep inputs and set values under one fixed key, so a row needs to
// state only what is special about it.
const QByteArray Header = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Brelkon]\n";

// A change made to a parsed hive; false when it could not be made.
using Change = std::function<bool(Hive &)>;

// Sets a value of the game's key, creating the key when it is missing.
void SetString(Hive &hive, const QString &name, const QString &text)
{
    // The terminating zero is part of the stored data, so "AB" becomes the bytes 41,42,00. The row
    // that sets data already present in hex form relies on this to compare equal.
    SetValue(CreateKey(hive.Root, KeyNames("Software\\Brelkon")),
             HiveValue{name, RegSz, text.toUtf8() + '\0'});
}
void SetNumber(Hive &hive, const QString &name, quint32 number)
{
    SetValue(CreateKey(hive.Root, KeyNames("Software\\Brelkon")),
             HiveValue{name, RegDword, DwordBytes(number)});
}

// Looks a value up in every key, as reading does, which brings names given twice together.
void LookUpEverywhere(HiveKey &key)
{
    // The result is dropped, since only the side effect on the key matters here. The write-back
    // test calls this between parsing and writing to show that bringing doubled names together
    // does not alter the text.
    FindValue(key, QString());
    for (const auto &sub : key.Subkeys)
        LookUpEverywhere(*sub);
}

// A section line for a key the given number of levels below HKEY_LOCAL_MACHINE.
QByteArray deepSection(int levels, const QByteArray &top = "k")
{
    // The top name is already the first level, so the loop starts at 1 and adds levels - 1 names:
    // deepSection(3) gives HKEY_LOCAL_MACHINE\k\a\a.
    QByteArray line = "[HKEY_LOCAL_MACHINE\\" + top;
    for (int level = 1; level < levels; ++level)
        line += "\\a";
    return line + "]\n";
}

// count values in the one key, each on a line of its own.
QByteArray values(int count)
{
    QByteArray text = Header;
    for (int i = 0; i < count; ++i)
        text += "\"" + QByteArray::number(i) + "\"=dword:00000001\n";
    return text;
}

} // namespace

// Test columns store their cells by metatype, so the function type has to be declared as one to be
// used in addColumn and QFETCH. The macro specialises a Qt template and must therefore stand at
// global scope, outside the namespace above.
Q_DECLARE_METATYPE(Change)

class TestHiveText : public QObject
{
    Q_OBJECT

private slots:
    // The first line that does not parse, or 0; the limits count keys and values together.
    void parse_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("damagedLine");
        QTest::newRow("empty") << QByteArray() << 0;
        // The escape \xBF ends before the R because R is no hex digit; a header starting with A to
        // F would be swallowed into it.
        QTest::newRow("byte order mark and CRLF")
            << QByteArray("\xEF\xBB\xBFREGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\A]\r\n\"V\"=\"x\"\r\n")
            << 0;
        QTest::newRow("no header") << QByteArray("[HKEY_LOCAL_MACHINE\\A]\n") << 1;
        QTest::newRow("bad value") << Header + "\"A\"=dword:xyz\n" << 4;
        QTest::newRow("hex continued by nothing") << Header + "\"A\"=hex:01,\\" << 4;
        QTest::newRow("511 levels below the root") << "REGEDIT4\n" + deepSection(511) << 0;
        QTest::newRow("512 levels below the root") << "REGEDIT4\n" + deepSection(512) << 2;
        // Three keys and the values.
        QTest::newRow("200,000 keys and values") << values(199'997) << 0;
        QTest::newRow("one more value") << values(199'998) << 4 + 199'997;
        QTest::newRow("one more key")
            << values(199'997) + "[HKEY_LOCAL_MACHINE\\Software\\Brelkon\\Sub]\n"
            << 4 + 199'997;
        // 400 sections of 511 levels pass the limit in the 392nd.
        QByteArray deep = "REGEDIT4\n";
        for (int section = 0; section < 400; ++section)
            deep += deepSection(511, "k" + QByteArray::number(section));
        QTest::newRow("deep keys past the limit") << deep << 2 + 391;
    }
    void parse()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, damagedLine);
        Hive hive;
        QCOMPARE(ParseHive(text, hive), damagedLine);
        // The count is checked only for an accepted text; what a refused one leaves in the hive is
        // not tested.
        if (damagedLine == 0)
            QVERIFY(HiveItems(hive.Root) <= MaxHiveItems);
    }

    // A hive written back unchanged gives the bytes it was read from, whatever their form.
    void textWrittenBack_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("comments and blank lines") << QByteArray(
            "\nREGEDIT4\n\n; above\n[HKEY_LOCAL_MACHINE\\A]\n\n; value\n\"V\"=\"x\"\n\n; "
            "end\n");
        QTest::newRow("byte order mark and CRLF")
            << QByteArray("\xEF\xBB\xBFREGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\A]\r\n\"V\"=\"x\"\r\n");
        QTest::newRow("lines ended by several CRs")
            << QByteArray("\r\r\nREGEDIT4\r\r\n\r\n; note\r\r\n[HKEY_LOCAL_MACHINE\\A]\r\r\n");
        QTest::newRow("hex wrapped unevenly")
            << Header + "\"B\"=hex:01,02,03,\\\n    04,\\\n05 , 06,\\\n\t07\n";
        QTest::newRow("forms of numbers and types")
            << Header + "\"A\"=dword:1D\n\"B\"=DWORD:0000ABCD\n\"C\"=HEX(1):41,42,00\n"
                        "\"D\"=hex(4):01,00,00,00\n";
        QTest::newRow("spaces around lines")
            << QByteArray("  REGEDIT4 \n\n [HKEY_LOCAL_MACHINE\\A]\t\n  \"V\"=\"x\"  \n");
        QTest::newRow("name given twice")
            << Header + "\"A\"=dword:00000001\n\"B\"=\"b\"\n\"a\"=dword:00000002\n";
        // The second section names the same key in other letter case, so the writer must keep both
        // the split and each spelling.
        QTest::newRow("key listed twice")
            << Header + "\"A\"=\"1\"\n[HKEY_LOCAL_MACHINE\\Other]\n"
                        "[hkey_local_machine\\software\\BRELKON]\n\"B\"=\"2\"\n";
        QTest::newRow("sections out of order")
            << QByteArray("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Z\\Y]\n[HKEY_LOCAL_MACHINE\\A]\n"
                          "[HKEY_LOCAL_MACHINE\\Z]\n");
        QTest::newRow("no line end at the end") << Header + "\"V\"=\"x\"";
        // A text with nothing but blank lines parses without a header, whereas a section line in
        // the header's place is refused.
        QTest::newRow("blank lines only") << QByteArray("\n \r\n");
    }
    void textWrittenBack()
    {
        QFETCH(QByteArray, text);
        Hive hive;
        QCOMPARE(ParseHive(text, hive), 0);
        // This has to come after parsing and before writing, so that the merged values are what
        // HiveText works from.
        LookUpEverywhere(hive.Root);
        QCOMPARE(HiveText(hive), text);
    }

    // A change writes its own lines, in the text's line ends, and copies every other byte: a
    // value set keeps its place, a new value goes after its key's last value, a new key after
    // its parent's last subkey, or at the end; a key removed takes its sections with the lines
    // above them.
    void changeWritesItsLinesOnly_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<Change>("change");
        QTest::addColumn<QByteArray>("written");
        const QByteArray key = "[HKEY_LOCAL_MACHINE\\Software\\Brelkon]";
        QTest::newRow("CRLF")
            << "\xEF\xBB\xBFREGEDIT4\r\n\r\n" + key + "\r\n\"A\"=DWORD:0000ABCD\r\n\"B\"=\"b\"\r\n"
            << Change([](Hive &hive) {
                   SetNumber(hive, "A", 0xabce);
                   SetNumber(hive, "C", 1);
                   return true;
               })
            << "\xEF\xBB\xBFREGEDIT4\r\n\r\n" + key +
                   "\r\n\"A\"=dword:0000abce\r\n\"B\"=\"b\"\r\n\"C\"=dword:00000001\r\n";
        QTest::newRow("the same data in another form")
            << Header + "\"A\"=hex(4):1d,00,00,00\n\"B\"=hex(1):41,42,00\n"
            << Change([](Hive &hive) {
                   SetNumber(hive, "a", 29);
                   SetString(hive, "B", "AB");
                   return true;
               })
            << Header + "\"A\"=hex(4):1d,00,00,00\n\"B\"=hex(1):41,42,00\n";
        QTest::newRow("name given twice")
            << Header +
                   "\"A\"=dword:1\n; note\n\"B\"=\"b\"\n  ; second\n\"a\"=dword:2\n\"C\"=\"c\"\n"
            << Change([](Hive &hive) {
                   SetNumber(hive, "A", 3);
                   return true;
               })
            << Header + "\"A\"=dword:00000003\n; note\n\"B\"=\"b\"\n  ; second\n\"C\"=\"c\"\n";
        QTest::newRow("new value after the key's last, in its second section")
            << Header + "\"A\"=\"1\"\n\n[HKEY_LOCAL_MACHINE\\Other]\n\"X\"=\"x\"\n\n; again\n" +
                   key + "\n\"B\"=\"2\"\n\n; end\n"
            << Change([](Hive &hive) {
                   SetString(hive, "C", "3");
                   return true;
               })
            << Header + "\"A\"=\"1\"\n\n[HKEY_LOCAL_MACHINE\\Other]\n\"X\"=\"x\"\n\n; again\n" +
                   key + "\n\"B\"=\"2\"\n\"C\"=\"3\"\n\n; end\n";
        QTest::newRow("no line end at the end") << Header + "\"A\"=\"1\"" << Change([](Hive &hive) {
            SetString(hive, "B", "2");
            return true;
        }) << Header + "\"A\"=\"1\"\n\"B\"=\"2\"\n";
        QTest::newRow("value without a line end set")
            << Header + "\"A\"=\"1\"" << Change([](Hive &hive) {
                   SetString(hive, "A", "2");
                   SetString(hive, "B", "3");
                   return true;
               })
            << Header + "\"A\"=\"2\"\n\"B\"=\"3\"\n";
        QTest::newRow("new key after its parent's last subkey")
            << QByteArray("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Zeta]\n\"Z\"=\"z\"\n\n"
                          "[HKEY_LOCAL_MACHINE\\Software\\Other\\Child]\n\"C\"=\"c\"\n\n"
                          "[HKEY_LOCAL_MACHINE\\Later]\n")
            << Change([](Hive &hive) {
                   SetString(hive, "V", "v");
                   return true;
               })
            << QByteArray("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Zeta]\n\"Z\"=\"z\"\n\n"
                          "[HKEY_LOCAL_MACHINE\\Software\\Other\\Child]\n\"C\"=\"c\"\n\n" +
                          key + "\n\"V\"=\"v\"\n\n[HKEY_LOCAL_MACHINE\\Later]\n");
        QTest::newRow("new key at the end")
            << QByteArray("REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Other]\r\n\r\n; the end\r\n")
            << Change([](Hive &hive) {
                   SetString(hive, "V", "v");
                   return true;
               })
            << "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Other]\r\n\r\n" + key +
                   "\r\n\"V\"=\"v\"\r\n\r\n; the end\r\n";
        QTest::newRow("key removed")
            << Header + "\"A\"=\"1\"\n\n; other's\n[HKEY_LOCAL_MACHINE\\Other]\n\"X\"=\"x\"\n\n" +
                   "[HKEY_LOCAL_MACHINE\\Software\\Brelkon\\Sub]\n\"S\"=dword:1\n; "
                   "between\n\"T\"=\"t\"\n\n"
                   "[HKEY_LOCAL_MACHINE\\Other\\Child]\n\n; about the again\n" +
                   key + "\n\"B\"=\"2\"\n; end\n"
            << Change([](Hive &hive) { return RemoveKey(hive, KeyNames("Software\\Brelkon")); })
            << QByteArray("REGEDIT4\n\n; other's\n[HKEY_LOCAL_MACHINE\\Other]\n\"X\"=\"x\"\n\n"
                          "[HKEY_LOCAL_MACHINE\\Other\\Child]\n; end\n");
        // A key the file named only on the way to the one removed goes with it: it had no
        // lines of its own.
        QTest::newRow("parent without a section of its own")
            << QByteArray("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Other]\n\"X\"=\"x\"\n")
            << Change([](Hive &hive) { return RemoveKey(hive, KeyNames("Software\\Other")); })
            << QByteArray("REGEDIT4\n");
        QTest::newRow("parent with a section of its own")
            << QByteArray("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software]\n\n"
                          "[HKEY_LOCAL_MACHINE\\Software\\Other]\n\"X\"=\"x\"\n")
            << Change([](Hive &hive) { return RemoveKey(hive, KeyNames("Software\\Other")); })
            << QByteArray("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software]\n");
        // Once a save took the second line of a name given twice, the comment above it stands
        // above the key's next section, and goes with that section.
        QTest::newRow("key removed after a name given twice was set")
            << QByteArray("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Other]\n\"X\"=\"x\"\n") + key +
                   "\n\"A\"=dword:1\n; note\n\"a\"=dword:2\n" + key + "\n\"B\"=\"b\"\n"
            << Change([](Hive &hive) {
                   SetNumber(hive, "A", 3);
                   HiveText(hive);
                   return RemoveKey(hive, KeyNames("Software\\Brelkon"));
               })
            << QByteArray("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Other]\n\"X\"=\"x\"\n");
        QTest::newRow("no header yet") << QByteArray("\n \r\n") << Change([](Hive &hive) {
            SetString(hive, "V", "v");
            return true;
        }) << "\n \r\nREGEDIT4\n\n" + key + "\n\"V\"=\"v\"\n";
        // The hive a save leaves behind describes the text saved.
        QTest::newRow("three saves") << Header + "\"A\"=\"1\"\n\"B\"=\"2\"\n; end\n"
                                     << Change([](Hive &hive) {
                                            SetString(hive, "A", "longer than before");
                                            HiveText(hive);
                                            if (!RemoveKey(hive, KeyNames("Software\\Brelkon")))
                                                return false;
                                            SetString(hive, "C", "3");
                                            HiveText(hive);
                                            SetString(hive, "B", "4");
                                            SetString(hive, "C", "5");
                                            return true;
                                        })
                                     << Header + "\"C\"=\"5\"\n\"B\"=\"4\"\n; end\n";
    }
    void changeWritesItsLinesOnly()
    {
        QFETCH(QByteArray, text);
        QFETCH(Change, change);
        QFETCH(QByteArray, written);
        Hive hive;
        QCOMPARE(ParseHive(text, hive), 0);
        QVERIFY(change(hive));
        QCOMPARE(HiveText(hive), written);
        QCOMPARE(HiveText(hive), written); // nothing left to write
    }
};

// The tests work on memory alone and need no application object. The moc output is included below
// because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_APPLESS_MAIN(TestHiveText)

#include "test_hive_text.moc"
