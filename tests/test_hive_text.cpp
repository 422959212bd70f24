// The hive's text without any file: bytes from memory parsed into keys and values, the limits
// of what a hive holds, and the text written back.
#include "HiveText.h"

#include <QTest>

namespace
{

const QByteArray Header = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Brelkon]\n";

// A section line for a key the given number of levels below HKEY_LOCAL_MACHINE.
QByteArray deepSection(int levels, const QByteArray &top = "k")
{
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
        if (damagedLine == 0)
            QVERIFY(HiveItems(hive.Root) <= MaxHiveItems);
    }

    // What a parse gives back as text: comments and blank lines where they stood, hex data
    // wrapped as it was, a name given twice once, byte order mark and CR gone.
    void textWrittenBack_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("comments and blank lines")
            << QByteArray(
                   "\nREGEDIT4\n\n; above\n[HKEY_LOCAL_MACHINE\\A]\n\n; value\n\"V\"=\"x\"\n\n; "
                   "end\n")
            << QByteArray();
        QTest::newRow("byte order mark and CRLF")
            << QByteArray("\xEF\xBB\xBFREGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\A]\r\n\"V\"=\"x\"\r\n")
            << QByteArray("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\A]\n\"V\"=\"x\"\n");
        QTest::newRow("lines ended by several CRs")
            << QByteArray("\r\r\nREGEDIT4\r\r\n\r\n; note\r\r\n[HKEY_LOCAL_MACHINE\\A]\r\r\n")
            << QByteArray("\nREGEDIT4\n\n; note\n[HKEY_LOCAL_MACHINE\\A]\n");
        QTest::newRow("hex wrapped in three bytes")
            << Header + "\"B\"=hex:01,02,03,\\\n  04,05,06,\\\n  07\n"
            << QByteArray();
        QTest::newRow("hex on one line") << Header + "\"B\"=hex(7):61,00,62,00,00,00,63,00,00\n"
                                         << QByteArray();
        QTest::newRow("name given twice")
            << Header + "\"A\"=dword:00000001\n\"B\"=\"b\"\n\"a\"=dword:00000002\n"
            << Header + "\"A\"=dword:00000002\n\"B\"=\"b\"\n";
        QTest::newRow("keys that only lead to others")
            << QByteArray("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\A\\B\\C]\n\"V\"=\"x\"\n")
            << QByteArray();
    }
    void textWrittenBack()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, written);
        Hive hive;
        QCOMPARE(ParseHive(text, hive), 0);
        QCOMPARE(HiveText(hive), written.isNull() ? text : written);
    }
};

QTEST_APPLESS_MAIN(TestHiveText)

#include "test_hive_text.moc"
