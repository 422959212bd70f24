// The record table: which place a solved game takes, the name entry, the table window and their
// failures.
#include "game/MainForm.h"
#include "platform/CommandHold.h"
#include "store/F5.h"
#include "store/FEnterName6.h"
#include "store/RecordTable.h"
#include "store/Registry.h"
#include "store/Settings.h"
#include "tests/BoardPositions.h"
#include "tests/FileSizeLimit.h"
#include "tests/HiveFiles.h"
#include "tests/ModalAnswers.h"
#include "tests/ScreenReader.h"
#include "tests/StartFolder.h"
#include "tests/TestMain.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <optional>

namespace
{

struct Place {
    QString Name;
    int Count;
    bool operator==(const Place &) const = default;
};
using Table = QList<Place>;

Table StoredTable()
{
    TRegistry Reg;
    Reg.OpenKey(SettingsKey, false);
    Table table;
    for (int n = 1; n <= 3; ++n)
        table.append({Reg.ReadString(RecordNameValue(n)), Reg.ReadInteger(RecordCountValue(n))});
    return table;
}

void StoreTable(const Table &table)
{
    TRegistry Reg;
    Reg.OpenKey(SettingsKey, true);
    for (int n = 1; n <= 3; ++n) {
        Reg.WriteString(RecordNameValue(n), table[n - 1].Name);
        Reg.WriteInteger(RecordCountValue(n), table[n - 1].Count);
    }
}

// Solves a game with its last move, a real key press, after count - 1 moves; false when the
// game did not end with that count.
[[nodiscard]] bool SolveIn(TForm1 &form, int count)
{
    StartGameAt(form, BlankIn(15, count - 1));
    QTest::keyClick(form.windowHandle(), Qt::Key_Left);
    if (form.MoveCount() != count) {
        qWarning("The game ended with %d moves, not %d", form.MoveCount(), count);
        return false;
    }
    return true;
}

// Enters the name (as pasted, since the test keyboard types ASCII only) and confirms it with
// Enter, as a player would.
std::function<void(TForm6 *)> Type(const QString &name)
{
    return [name](TForm6 *window) {
        window->findChild<QLineEdit *>("Edit1")->insert(name);
        QTest::keyClick(window->windowHandle(), Qt::Key_Return);
    };
}

// What the record table window shows, row by row, and the font height of each row.
struct Shown {
    QStringList Rows;
    QList<int> PointSizes;
};
// The window reads the table when it first becomes active.
bool TableRead(TForm5 *window)
{
    return !window->findChild<QLabel *>("Label3")->text().isEmpty();
}

Shown ReadTableWindow(TForm5 *window)
{
    Shown shown;
    for (int row = 0; row < 3; ++row) {
        QStringList cells;
        for (int column = 1; column <= 3; ++column) {
            auto *label =
                window->findChild<QLabel *>(QStringLiteral("Label%1").arg(row * 3 + column));
            cells << label->text();
        }
        shown.Rows << cells.join('|');
        shown.PointSizes << window->findChild<QLabel *>(QStringLiteral("Label%1").arg(row * 3 + 1))
                                ->font()
                                .pointSize();
    }
    return shown;
}

const Table Defaults = {{"Ulmeno", 29}, {"", 50}, {"", 75}};

} // namespace

class TestRecords : public QObject
{
    Q_OBJECT

private slots:
    // The result takes the first place it does not lose to (a tie is enough); the places from
    // there down move one down and the last falls off.
    void placeTaken_data()
    {
        QTest::addColumn<int>("moves");
        QTest::addColumn<Table>("after");
        const Place ann{"Ann", 0};
        auto with = [](Place place, int count) { return Place{place.Name, count}; };
        QTest::newRow("5: first") << 5 << Table{with(ann, 5), {"Ulmeno", 29}, {"", 50}};
        QTest::newRow("29 ties the first") << 29 << Table{with(ann, 29), {"Ulmeno", 29}, {"", 50}};
        QTest::newRow("30: second") << 30 << Table{{"Ulmeno", 29}, with(ann, 30), {"", 50}};
        QTest::newRow("50 ties the second") << 50 << Table{{"Ulmeno", 29}, with(ann, 50), {"", 50}};
        QTest::newRow("51: third") << 51 << Table{{"Ulmeno", 29}, {"", 50}, with(ann, 51)};
        QTest::newRow("75 ties the third") << 75 << Table{{"Ulmeno", 29}, {"", 50}, with(ann, 75)};
        QTest::newRow("76: none") << 76 << Defaults;
    }
    void placeTaken()
    {
        QFETCH(int, moves);
        QFETCH(Table, after);
        StartFolder start;
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        ModalAnswers<TForm6> names(Type("Ann"));
        QVERIFY(SolveIn(form, moves));
        QCOMPARE(names.Count, after == Defaults ? 0 : 1);
        QCOMPARE(StoredTable(), after);
    }

    // A count stored from outside below zero loses to every result.
    void negativeStoredCount()
    {
        StartFolder start;
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        StoreTable({{"Cheat", -1}, {"", 50}, {"", 75}});
        ModalAnswers<TForm6> names(Type("Ann"));
        QVERIFY(SolveIn(form, 1));
        QCOMPARE(StoredTable(), (Table{{"Cheat", -1}, {"Ann", 1}, {"", 50}}));
    }

    // Names are kept exactly as typed, and the table window shows them, a new entry included.
    void namesAsTyped_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << "";
        QTest::newRow("spaces") << "  Анна Б.  ";
    }
    void namesAsTyped()
    {
        QFETCH(QString, name);
        StartFolder start;
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        {
            ModalAnswers<TForm6> names(Type(name));
            QVERIFY(SolveIn(form, 12));
        }
        QCOMPARE(StoredTable()[0], (Place{name, 12}));
        QCOMPARE(form.PlayerName, name);

        Shown shown;
        ModalAnswers<TForm5> table([&](TForm5 *window) {
            QTRY_VERIFY(TableRead(window));
            shown = ReadTableWindow(window);
            QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
        });
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTest::keyClick(form.windowHandle(), Qt::Key_F5);
        QCOMPARE(table.Count, 1);
        QCOMPARE(shown.Rows, (QStringList{"1.|" + name + "|12", "2.|Ulmeno|29", "3.||50"}));
        QCOMPARE(shown.PointSizes, (QList<int>{16, 13, 8}));
    }

    // The name window closed without its OK, as a window manager's close box does, gives no
    // name: the record is stored with the name last confirmed in this run.
    void nameWindowClosedWithoutOk()
    {
        StartFolder start;
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        {
            ModalAnswers<TForm6> names(Type("Ann"));
            QVERIFY(SolveIn(form, 12));
        }
        ModalAnswers<TForm6> closed([](TForm6 *window) {
            window->findChild<QLineEdit *>("Edit1")->insert("Bob");
            window->close();
        });
        QVERIFY(SolveIn(form, 10));
        QCOMPARE(closed.Count, 1);
        QCOMPARE(StoredTable(), (Table{{"Ann", 10}, {"Ann", 12}, {"Ulmeno", 29}}));
        QCOMPARE(form.PlayerName, QStringLiteral("Ann"));
    }

    // The window reads the store afresh at every opening and closes with its button.
    void tableWindowReadsAfresh()
    {
        StartFolder start;
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        QStringList seen;
        ModalAnswers<TForm5> table([&](TForm5 *window) {
            QTRY_VERIFY(TableRead(window));
            seen << ReadTableWindow(window).Rows.join(' ');
            QTest::mouseClick(window->findChild<QWidget *>("BitBtn1"), Qt::LeftButton);
        });
        QTest::keyClick(form.windowHandle(), Qt::Key_F5);
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        StoreTable({{"Bob", 3}, {"Eve", 4}, {"Ann", -7}});
        QTest::keyClick(form.windowHandle(), Qt::Key_F5);
        QCOMPARE(seen, (QStringList{"1.|Ulmeno|29 2.||50 3.||75", "1.|Bob|3 2.|Eve|4 3.|Ann|-7"}));
    }

    // Long names are cut short before their count, a name of several lines keeps to one, and
    // wide counts are shown in full within the window.
    void longEntriesKeepToTheirRows()
    {
        StartFolder start;
        QVERIFY(start.ready());
        const QString longName = QString(60, u'Ж');
        StoreTable({{longName, -2147483647 - 1}, {"first\nsecond\r\nthird", 2147483647}, {"", 7}});
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        bool checked = false;
        ModalAnswers<TForm5> table([&](TForm5 *window) {
            QTRY_VERIFY(TableRead(window));
            const auto label = [window](int n) {
                return window->findChild<QLabel *>(QStringLiteral("Label%1").arg(n));
            };
            for (int row = 0; row < 3; ++row) {
                QLabel *number = label(row * 3 + 1);
                QLabel *name = label(row * 3 + 2);
                QLabel *count = label(row * 3 + 3);
                QVERIFY(name->geometry().right() < count->x());
                QCOMPARE(name->height(), number->height());
                QVERIFY(count->geometry().right() < window->width());
                if (row < 2)
                    QVERIFY(count->geometry().bottom() < label(row * 3 + 4)->y());
            }
            QVERIFY(label(2)->text().endsWith(u'…'));
            QCOMPARE(label(2)->toolTip(), longName);
            QCOMPARE(label(3)->text(), QStringLiteral("-2147483648"));
            QCOMPARE(label(5)->text(), QStringLiteral("first second  third"));
            QCOMPARE(label(6)->text(), QStringLiteral("2147483647"));
            QCOMPARE(label(8)->toolTip(), QString());
            checked = true;
            QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
        });
        QTest::keyClick(form.windowHandle(), Qt::Key_F5);
        QVERIFY(checked);
    }

    // A count that cannot be read stops the table window at that label; the window stays open.
    void tableWindowWithABadCount()
    {
        StartFolder start;
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        {
            TRegistry Reg;
            Reg.OpenKey(SettingsKey, false);
            Reg.WriteString(RecordCountValue(2), "50");
        }
        MessageBoxes boxes;
        QStringList rows;
        ModalAnswers<TForm5> table([&](TForm5 *window) {
            QTRY_COMPARE(boxes.Boxes.size(), 1);
            QVERIFY(TableRead(window));
            QVERIFY(window->isVisible());
            rows = ReadTableWindow(window).Rows;
            window->reject();
        });
        QTest::keyClick(form.windowHandle(), Qt::Key_F5);
        QCOMPARE(boxes.texts(), QStringList{"Invalid data type for 'Pos2Xod'"});
        QVERIFY(boxes.Boxes[0].OtherWindows.contains("Таблица рекордов"));
        QCOMPARE(rows, (QStringList{"1.|Ulmeno|29", "2.||", "3.||"}));
    }

    // A failed read or write ends the record quietly for the table: nothing asked or nothing lost.
    void recordFailures_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("namesAsked");
        QTest::newRow("missing count") << "missing"
                                       << "Failed to get data for 'Pos2Xod'" << 0;
        QTest::newRow("count of another type") << "string"
                                               << "Invalid data type for 'Pos2Xod'" << 0;
        QTest::newRow("record sound missing") << "nosound"
                                              << "Couldn't open START/sound/finish.wav." << 0;
        QTest::newRow("disk full") << "full"
                                   << "Failed to set data for 'Pos2Name'" << 1;
    }
    void recordFailures()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        QFETCH(int, namesAsked);
        StartFolder start;
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        if (fault == "missing")
            QVERIFY(WriteHive(ReadHive().replace("\"Pos2Xod\"=dword:00000032\n", "")));
        if (fault == "string")
            QVERIFY(WriteHive(ReadHive().replace("dword:00000032", "\"40\"")));
        if (fault == "nosound")
            QVERIFY(QFile::remove(start.path() + "/sound/finish.wav"));
        const QByteArray before = ReadHive();
        // As on a full disk, the hive cannot grow.
        std::optional<FileSizeLimit> full;
        if (fault == "full")
            full.emplace(before.size());
        MessageBoxes boxes;
        ModalAnswers<TForm6> names(Type("Ann"));
        QVERIFY(SolveIn(form, 40));
        full.reset();
        QCOMPARE(boxes.texts(), QStringList{message.replace("START", start.path())});
        QCOMPARE(names.Count, namesAsked);
        QCOMPARE(ReadHive(), before); // all or nothing
    }

    // While the record's save waits for another copy of the game, no command of ours runs by any
    // path: a screen reader's press on a menu item, a shortcut key, the window's closing. Once the
    // other copy lets go, the record lands with the won game's count.
    void commandsHeldWhileASaveWaits_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("Новая игра") << "N2";
        QTest::newRow("Очистить реестр") << "N11";
        QTest::newRow("Выход") << "N3";
        QTest::newRow("Таблица рекордов") << "N10";
        QTest::newRow("F2") << "F2";
        QTest::newRow("closing the window") << "close";
    }
    void commandsHeldWhileASaveWaits()
    {
        QFETCH(QString, command);
        StartFolder start;
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        HeldLock other;
        QVERIFY(other.Take());
        bool pressed = false;
        bool disabled = false;
        QTimer during;
        connect(&during, &QTimer::timeout, [&] {
            if (pressed || !CommandHold::Held())
                return;
            disabled = !form.isEnabled();
            if (command == "F2")
                QTest::keyClick(form.windowHandle(), Qt::Key_F2);
            else if (command == "close")
                form.close();
            else
                pressed = PressMenuItem(form, qPrintable(command));
            pressed = true;
            other.Release();
        });
        during.start(5);
        ModalAnswers<TForm6> names(Type("Ann"));
        ModalAnswers<TForm5> tables([](TForm5 *window) { window->reject(); });
        MessageBoxes boxes;
        QVERIFY(SolveIn(form, 10));
        QVERIFY(pressed);
        QVERIFY(disabled);
        QCOMPARE(tables.Count, 0);
        QCOMPARE(boxes.texts(), QStringList());
        QCOMPARE(StoredTable(), (Table{{"Ann", 10}, {"Ulmeno", 29}, {"", 50}}));
        QVERIFY(form.isVisible());
        QVERIFY(form.isEnabled());
        QCOMPARE(form.GameActive(), 0);
        QCOMPARE(form.Board(), BoardModel().Board);
    }

    // A screen reader's press on Новая игра behind the name window starts no game, and the
    // result stored is the won game's.
    void newGameWhileTheNameIsAsked()
    {
        StartFolder start;
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        bool pressed = false;
        ModalAnswers<TForm6> names([&](TForm6 *window) {
            pressed = PressMenuItem(form, "N2");
            Type("Ann")(window);
        });
        StartGameAt(form, BlankIn(15, 9));
        QTest::keyClick(form.windowHandle(), Qt::Key_Left);
        QCOMPARE(names.Count, 1);
        QVERIFY(pressed);
        QCOMPARE(form.GameActive(), 0);
        QCOMPARE(StoredTable(), (Table{{"Ann", 10}, {"Ulmeno", 29}, {"", 50}}));
    }

    // When another copy keeps the settings past the wait, the player is asked whether to try
    // again: trying again once it let go stores the record; giving up says the record was not
    // saved and writes nothing.
    void recordWhileTheSettingsStayBusy_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<Table>("after");
        QTest::newRow("try again")
            << "Повторить" << QStringList() << Table{{"Ann", 10}, {"Ulmeno", 29}, {"", 50}};
        QTest::newRow("give up") << "Отказаться" << QStringList{"Рекорд не сохранен."} << Defaults;
    }
    void recordWhileTheSettingsStayBusy()
    {
        QFETCH(QString, answer);
        QFETCH(QStringList, messages);
        QFETCH(Table, after);
        StartFolder start;
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        const QByteArray before = ReadHive();
        HeldLock other;
        QVERIFY(other.Take());
        BusyAnswers busy(answer, other);
        MessageBoxes boxes;
        ModalAnswers<TForm6> names(Type("Ann"));
        QVERIFY(SolveIn(form, 10));
        other.Release();
        QCOMPARE(busy.Questions,
                 QStringList{"Файл настроек занят другой копией игры. Попробовать еще раз?"});
        QCOMPARE(boxes.texts(), messages);
        QCOMPARE(StoredTable(), after);
        if (after == Defaults)
            QCOMPARE(ReadHive(), before);
    }

    // A hand-edited settings file through a record: the save writes the lines of the record
    // values (a value whose data stays the same keeps its own), and every other byte stays as
    // the player left it. Values missing at start-up are seeded after the key's last value.
    void recordChangesOnlyItsLines_data()
    {
        QTest::addColumn<QByteArray>("before");    // START stands for the start folder
        QTest::addColumn<QByteArrayList>("lines"); // each line of before, and what it becomes
        QTest::newRow("byte order mark and CRLF")
            << QByteArray("\xEF\xBB\xBFREGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Brelkon]\r\n"
                          "\"InstDir\"=\"START/\"\r\n\"SkinPath\"=\"START/skin/\"\r\n"
                          "\"Pos1Name\"=\"Ulmeno\"\r\n\"Pos1Xod\"=dword:0000001d\r\n"
                          "\"Pos2Name\"=\"\"\r\n\"Pos2Xod\"=dword:00000032\r\n"
                          "\"Pos3Name\"=\"\"\r\n\"Pos3Xod\"=dword:0000004b\r\n")
            << QByteArrayList{"\"Pos1Name\"=\"Ulmeno\"\r\n",    "\"Pos1Name\"=\"Ann\"\r\n",
                              "\"Pos1Xod\"=dword:0000001d\r\n", "\"Pos1Xod\"=dword:0000000c\r\n",
                              "\"Pos2Name\"=\"\"\r\n",          "\"Pos2Name\"=\"Ulmeno\"\r\n",
                              "\"Pos2Xod\"=dword:00000032\r\n", "\"Pos2Xod\"=dword:0000001d\r\n",
                              "\"Pos3Xod\"=dword:0000004b\r\n", "\"Pos3Xod\"=dword:00000032\r\n"};
        QTest::newRow("hand-edited")
            << QByteArray("REGEDIT4\n\n; my notes\n[HKEY_LOCAL_MACHINE\\Software\\Zeta]\n"
                          "\"Z\"=hex:01,02,\\\n      03,04,05,\\\n  06\n\n"
                          "[HKEY_LOCAL_MACHINE\\Software\\Brelkon]\n"
                          "  \"InstDir\"=\"START/\"  \n\"SkinPath\"=\"START/skin/\"\n"
                          "\"Pos1Name\"=hex(1):41,42,00\n\t\"Pos1Xod\"=dword:1D\n"
                          "\"Pos2Name\"=\"\"\n\"Pos2Xod\"=DWORD:0000ABCD\n"
                          "\"Pos3Name\"=hex(1):00\n\"Pos3Xod\"=hex(4):01,00,00,00\n"
                          "; the better count\n\"pos1xod\"=dword:0000001e\n"
                          "\"Other\"=hex:0a,0b,\\\n  0c\n\n"
                          "[HKEY_LOCAL_MACHINE\\Software\\Other\\Child]\n\"C\"=\"c\"\n")
            << QByteArrayList{"\"Pos1Name\"=hex(1):41,42,00\n",
                              "\"Pos1Name\"=\"Ann\"\n",
                              "\t\"Pos1Xod\"=dword:1D\n",
                              "\"Pos1Xod\"=dword:0000000c\n",
                              "\"Pos2Name\"=\"\"\n",
                              "\"Pos2Name\"=\"AB\"\n",
                              "\"Pos2Xod\"=DWORD:0000ABCD\n",
                              "\"Pos2Xod\"=dword:0000001e\n",
                              "\"Pos3Xod\"=hex(4):01,00,00,00\n",
                              "\"Pos3Xod\"=dword:0000abcd\n",
                              "\"pos1xod\"=dword:0000001e\n",
                              ""};
        QTest::newRow("values missing, no line end at the end")
            << QByteArray("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Brelkon]\n"
                          "\"InstDir\"=\"START/\"\n\"SkinPath\"=\"START/skin/\"\n"
                          "\"Pos1Name\"=\"Bob\"\n\"Pos1Xod\"=dword:00000014\n"
                          "\"Pos2Name\"=\"Eve\"\n; another program's\n\"Count\"=dword:2A\n"
                          "\"Pos2Xod\"=dword:00000015")
            << QByteArrayList{"\"Pos1Name\"=\"Bob\"\n",
                              "\"Pos1Name\"=\"Ann\"\n",
                              "\"Pos1Xod\"=dword:00000014\n",
                              "\"Pos1Xod\"=dword:0000000c\n",
                              "\"Pos2Name\"=\"Eve\"\n",
                              "\"Pos2Name\"=\"Bob\"\n",
                              "\"Pos2Xod\"=dword:00000015",
                              "\"Pos2Xod\"=dword:00000014\n\"Pos3Name\"=\"Eve\"\n"
                              "\"Pos3Xod\"=dword:00000015\n"};
    }
    void recordChangesOnlyItsLines()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArrayList, lines);
        StartFolder start;
        QVERIFY(start.ready());
        before.replace("START", QFile::encodeName(start.path()));
        QVERIFY(WriteHive(before));
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        MessageBoxes boxes;
        ModalAnswers<TForm6> names(Type("Ann"));
        QVERIFY(SolveIn(form, 12));
        QCOMPARE(names.Count, 1);
        QCOMPARE(boxes.texts(), QStringList());
        QByteArray after = before;
        for (qsizetype i = 0; i < lines.size(); i += 2) {
            QCOMPARE(after.count(lines[i]), 1);
            after.replace(lines[i], lines[i + 1]);
        }
        QCOMPARE(ReadHive(), after);
    }

    // Two copies of the game on one settings folder. The first finishes and leaves its name
    // window open; meanwhile the second finishes and enters Bob; then the first enters Ann. Each
    // result is placed in the table as it is when its name is given, so Bob's better record is
    // never lost, and a result that no longer qualifies writes nothing.
    void twoCopies_data()
    {
        QTest::addColumn<int>("firstMoves");
        QTest::addColumn<int>("secondMoves");
        QTest::addColumn<Table>("after");
        QTest::newRow("the later one better")
            << 61 << 39 << Table{{"A", 10}, {"B", 20}, {"Bob", 39}};
        QTest::newRow("the later one worse")
            << 39 << 61 << Table{{"A", 10}, {"B", 20}, {"Ann", 39}};
        QTest::newRow("a tie") << 39 << 39 << Table{{"A", 10}, {"B", 20}, {"Ann", 39}};
        QTest::newRow("both enter") << 15 << 5 << Table{{"Bob", 5}, {"A", 10}, {"Ann", 15}};
    }
    void twoCopies()
    {
        QFETCH(int, firstMoves);
        QFETCH(int, secondMoves);
        QFETCH(Table, after);
        StartFolder start;
        QVERIFY(start.ready());
        TForm1 first;
        TForm1 second;
        first.show();
        QVERIFY(QTest::qWaitForWindowActive(&first));
        StoreTable({{"A", 10}, {"B", 20}, {"C", 100000}});

        int othersAsked = 0;
        ModalAnswers<TForm6> names([&](TForm6 *firstWindow) {
            ModalAnswers<TForm6> others([&](TForm6 *window) {
                if (window != firstWindow) {
                    ++othersAsked;
                    Type("Bob")(window);
                }
            });
            // The first copy's modal window blocks input to every other window of this process,
            // so the second copy's solving move is made directly.
            StartGameAt(second, BlankIn(15, secondMoves - 1));
            second.MoveLeft();
            QCOMPARE(second.GameActive(), 0);
            Type("Ann")(firstWindow);
        });
        QVERIFY(SolveIn(first, firstMoves));
        QCOMPARE(names.Count, 1);
        QCOMPARE(othersAsked, 1);
        QCOMPARE(StoredTable(), after);
    }

    // A move that fails behind an open modal window closes that window first and stops the
    // routine that opened it; the message comes after.
    void moveFailureBehindAModalWindow()
    {
        StartFolder start;
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        BoardModel position; // tile 7 beside the blank, tile 6 in the last cell
        position.Board = {0, 1, 2, 3, 4, 5, 16, 7, 8, 9, 10, 11, 12, 13, 14, 15, 6};
        position.EmptyCell = 6;
        StartGameAt(form, position);
        QVERIFY(QFile::remove(start.path() + "/skin/7.bmp"));
        MessageBoxes boxes;
        ModalAnswers<TForm5> table(
            [](TForm5 *window) { QTest::keyClick(window->windowHandle(), Qt::Key_Left); });
        QTest::keyClick(form.windowHandle(), Qt::Key_F5);
        QCOMPARE(table.Count, 1);
        QCOMPARE(boxes.texts(), QStringList{"Cannot open file " + start.path() + "/skin/7.bmp."});
        QVERIFY(!boxes.Boxes[0].OtherWindows.contains("Таблица рекордов"));
        QCOMPARE(form.EmptyCell(), 6);
    }
};

APPLICATION_TEST_MAIN(TestRecords)
#include "test_records.moc"
