// The main window at start-up: layout, menu, settings seeding and start-up failures.
#include "game/MainForm.h"
#include "platform/FailureReport.h"
#include "skins/PictureControl.h"
#include "skins/TileFile.h"
#include "tests/BoardPositions.h"
#include "tests/FileSizeLimit.h"
#include "tests/HiveFiles.h"
#include "tests/ModalAnswers.h"
#include "tests/PlayerRights.h"
#include "tests/StartFolder.h"
#include "tests/TestFiles.h"
#include "tests/TestMain.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScopeGuard>
#include <QScreen>
#include <QStatusBar>
#include <QTemporaryDir>
#include <optional>
#include <sys/stat.h>

class TestMainForm : public QObject
{
    Q_OBJECT

private:
    // The value lines a first start writes, in file order, because firstStartSeedsDefaults
    // compares the whole file. The integers are hexadecimal: 1d is 29, 32 is 50 and 4b is 75. The
    // start folder comes without a trailing slash, as one is added here.
    static QString Defaults(const QString &start)
    {
        return "\"InstDir\"=\"" + start + "/\"\n\"SkinPath\"=\"" + start +
               "/skin/\"\n\"Pos1Name\"=\"Ulmeno\"\n\"Pos1Xod\"=dword:0000001d\n"
               "\"Pos2Name\"=\"\"\n\"Pos2Xod\"=dword:00000032\n\"Pos3Name\"=\"\"\n"
               "\"Pos3Xod\"=dword:0000004b\n";
    }
    // Whether the board is the solved one, shown in the test skin, with no game running.
    [[nodiscard]] static bool SolvedBoardShown(const TForm1 &form)
    {
        // Cells and board entries count from 1. One pixel is enough to tell which tile a cell
        // shows, as it is compared with the colour for that number; a cell with no picture gives
        // an invalid colour and so fails as well.
        for (int c = 1; c <= 16; ++c) {
            const QColor shown = form.Cell(c)->picture().pixelColor(0, 0);
            if (form.Board()[c] != c || shown != TileColour(c)) {
                // The helper returns a bool, so the caller's QVERIFY would print only that it was
                // false; the warning names the cell at fault.
                qWarning("Cell %d holds tile %d and shows %s", c, int(form.Board()[c]),
                         qPrintable(shown.name()));
                return false;
            }
        }
        // Cell 16 is the blank's place on a solved board, and its picture was checked above like
        // any other cell's.
        if (form.EmptyCell() != 16 || form.GameActive() != 0) {
            qWarning("The blank is in cell %d; GameActive is %d", form.EmptyCell(),
                     int(form.GameActive()));
            return false;
        }
        return true;
    }

private slots:
    void layout()
    {
        StartFolder start;
        QVERIFY(start.ready());
        TForm1 form;
        form.show();
        // Geometry is checked once the window is really on screen, when the layout has given the
        // menu bar its final height.
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        QCOMPARE(form.windowTitle(), QStringLiteral("Сдвигунки"));
        auto *central = form.centralWidget();
        auto *status = form.findChild<QStatusBar *>("StatusBar1");
        // The menu bar's height depends on the style and font, so positions are measured from it.
        // Below it come 280 pixels of board and 22 of status bar, which makes the 302 in the
        // window's size.
        QCOMPARE(central->geometry(), QRect(0, form.menuBar()->height(), 281, 280));
        QCOMPARE(status->geometry(), QRect(0, form.menuBar()->height() + 280, 281, 22));
        QCOMPARE(form.size(), QSize(281, form.menuBar()->height() + 302));
        // Equal minimum and maximum sizes keep the player from resizing the window.
        QCOMPARE(form.minimumSize(), form.maximumSize());
        QVERIFY(!form.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!form.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(!status->isSizeGripEnabled());
        QCOMPARE(status->findChild<QLabel *>("StatusPanel")->text(), QString());

        for (int c = 1; c <= 16; ++c) {
            auto *cell = form.findChild<PictureControl *>(QStringLiteral("Image%1").arg(c));
            // The object name and the cell number must lead to the same control, since tests use
            // either.
            QCOMPARE(cell, form.Cell(c));
            // Cells are 69 pixels square at a pitch of 70, which leaves a one-pixel line between
            // them. Cell 7 is in column 2, row 1, counted from 0, so it starts at (141, 71).
            QCOMPARE(cell->geometry(),
                     QRect(1 + 70 * ((c - 1) % 4), 1 + 70 * ((c - 1) / 4), 69, 69));
            QCOMPARE(cell->mode(), PictureControl::Stretch);
            QVERIFY(cell->isVisible());
        }
        auto *win = form.findChild<PictureControl *>("Image17");
        // The win picture covers the whole board, so it has to stay hidden until a game is solved.
        QCOMPARE(win->geometry(), QRect(0, 0, 281, 281));
        QVERIFY(win->isHidden());
        QCOMPARE(win->mode(), PictureControl::Natural);
        QVERIFY(win->picture().isNull()); // read at the first win
        QVERIFY(!form.windowIcon().isNull());
    }

    void menu()
    {
        StartFolder start;
        QVERIFY(start.ready());
        TForm1 form;
        struct Item {
            const char *Name;
            QString Caption;
            QString Shortcut;
        };
        const QList<QPair<QString, QList<Item>>> expected = {
            {"Игра",
             {{"N2", "Новая игра", "F2"},
              {"N13", "Подсказка", "F6"},
              {"N14", "Решить", "F7"},
              {"N10", "Таблица рекордов", "F5"},
              {"N3", "Выход", "F10"}}},
            {"Настройки",
             {{"N7", "Выбор шкуры", "F4"},
              {"N9", "Выключить звук", "F3"},
              {"N12", "Создать шкуру", ""},
              {"N11", "Очистить реестр", ""}}},
            {"Помощь", {{"N5", "Правила игры", "F1"}, {"N6", "О программе", ""}}},
        };
        const QList<QAction *> menus = form.menuBar()->actions();
        QCOMPARE(menus.size(), expected.size());
        for (int m = 0; m < menus.size(); ++m) {
            QCOMPARE(menus[m]->text(), expected[m].first);
            const QList<QAction *> items = menus[m]->menu()->actions();
            QCOMPARE(items.size(), expected[m].second.size());
            for (int i = 0; i < items.size(); ++i) {
                const Item &item = expected[m].second[i];
                QCOMPARE(items[i]->objectName(), QString::fromLatin1(item.Name));
                QCOMPARE(items[i]->text(), item.Caption);
                QCOMPARE(items[i]->shortcut(), QKeySequence(item.Shortcut));
                if (!item.Shortcut.isEmpty())
                    QCOMPARE(items[i]->shortcutContext(), Qt::ApplicationShortcut);
            }
        }
    }

    void firstStartSeedsDefaults()
    {
        StartFolder start;
        QVERIFY(start.ready());
        TForm1 form;
        // The whole file is compared, so an extra value, another order or a changed header fails
        // too.
        QCOMPARE(QString::fromUtf8(ReadHive()),
                 "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Brelkon]\n" + Defaults(start.path()));
        // StartDir has no trailing slash, while the skin and sound folders end in one so that a
        // file name can be appended directly.
        QCOMPARE(form.StartDir, start.path());
        QCOMPARE(form.SkinPath, start.path() + "/skin/");
        QCOMPARE(form.SoundDir, start.path() + "/sound/");
        QCOMPARE(form.SoundOff, 0);
        QVERIFY(SolvedBoardShown(form));
    }

    // What is stored is used as it stands; only missing values get their defaults.
    void seedingKeepsStoredValues_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("afterwards");
        // Stored values differ from the defaults where it counts: the game folder is not the start
        // folder, and the records are 7, 8 and 9 instead of 29, 50 and 75. A default written over
        // one of them would show. %1 becomes the start folder in the test.
        const QString all = "\"InstDir\"=\"%1/game/\"\n\"SkinPath\"=\"%1/skin/\"\n"
                            "\"Pos1Name\"=\"Ann\"\n\"Pos1Xod\"=dword:00000007\n"
                            "\"Pos2Name\"=\"Bob\"\n\"Pos2Xod\"=dword:00000008\n"
                            "\"Pos3Name\"=\"\"\n\"Pos3Xod\"=dword:00000009\n";
        QTest::newRow("all present") << all << all;
        QString withoutPos2Xod = all;
        withoutPos2Xod.remove("\"Pos2Xod\"=dword:00000008\n");
        // The missing value is appended after Pos3Xod and does not return to its old place between
        // the others.
        QTest::newRow("one missing")
            << withoutPos2Xod << withoutPos2Xod + "\"Pos2Xod\"=dword:00000032\n";
        // An empty string counts as present, so the default folder must not replace it.
        QString emptyInstDir = all;
        emptyInstDir.replace("\"%1/game/\"", "\"\"");
        QTest::newRow("empty value kept") << emptyInstDir << emptyInstDir;
    }
    void seedingKeepsStoredValues()
    {
        QFETCH(QString, stored);
        QFETCH(QString, afterwards);
        StartFolder start;
        QVERIFY(start.ready());
        // The stored InstDir points at this subfolder, and start-up opens the move sound from
        // there; without the copy it would report a failure.
        QVERIFY(CopySounds(start.path() + "/game"));
        const QByteArray header = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Brelkon]\n";
        QVERIFY(WriteHive(header + stored.arg(start.path()).toUtf8()));
        // Read back from disk before the form exists, as the reference for a start that must write
        // nothing.
        const QByteArray before = ReadHive();
        MessageBoxes boxes;
        TForm1 form;
        QCOMPARE(boxes.texts(), QStringList());
        const QByteArray after = ReadHive();
        QCOMPARE(QString::fromUtf8(after),
                 QString::fromUtf8(header) + afterwards.arg(start.path()));
        if (stored == afterwards)
            QCOMPARE(after, before); // nothing written, not even the same bytes again
        // The sound folder is InstDir with "sound/" appended. An empty InstDir therefore gives a
        // relative path, which is opened from the current folder.
        QCOMPARE(form.SoundDir,
                 stored.contains("/game/") ? start.path() + "/game/sound/" : "sound/");
        QVERIFY(SolvedBoardShown(form));
    }

    // Each start-up failure stops start-up at its step, is reported, and leaves the window up
    // with what the steps before it set.
    void startupFailures_data()
    {
        // An empty hive means that no settings file is written before the start, and a removedTile
        // of 0 that no tile is deleted.
        QTest::addColumn<QByteArray>("hive");
        QTest::addColumn<int>("removedTile");
        QTest::addColumn<QString>("message");
        // How many cells, counted from cell 1, have a picture after the failure. Tiles load in
        // order, so with 7.bmp missing cells 1 to 6 are filled and the count is 6; a settings
        // failure still leaves all 16 loaded.
        QTest::addColumn<int>("cellsLoaded");
        // Settings that cannot be read leave the folders of a fresh start in use.
        QTest::newRow("path stored as an integer")
            << QByteArray("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Brelkon]\n"
                          "\"SkinPath\"=dword:00000001\n")
            << 0 << "Invalid data type for 'SkinPath'" << 16;
        QTest::newRow("path of 6 MB")
            << "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Brelkon]\n\"SkinPath\"=\"/" +
                   QByteArray(6'000'000, 'd') + "/\"\n"
            << 0 << "Value 'SkinPath' is damaged: longer than a path may be." << 16;
        // With its two slashes this path is 4098 characters long, far shorter than the 6 MB one
        // but still refused.
        QTest::newRow("install folder longer than a path")
            << "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Brelkon]\n\"InstDir\"=\"/" +
                   QByteArray(4096, 'd') + "/\"\n"
            << 0 << "Value 'InstDir' is damaged: longer than a path may be." << 16;
        QTest::newRow("missing tile file")
            << QByteArray() << 7 << "Cannot open file START/skin/7.bmp." << 6;
        QTest::newRow("damaged hive")
            << QByteArray("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Brelkon]\n\"A\"=what\n") << 0
            << "Settings file HIVE is damaged at line 4." << 16;
    }
    // The hive is compared by its beginning, so values added after the stored text are allowed,
    // but a change to that text is not.
    void startupFailures()
    {
        QFETCH(QByteArray, hive);
        QFETCH(int, removedTile);
        QFETCH(QString, message);
        QFETCH(int, cellsLoaded);
        StartFolder start;
        QVERIFY(start.ready());
        if (!hive.isEmpty())
            QVERIFY(WriteHive(hive));
        if (removedTile)
            QVERIFY(QFile::remove(TileFileName(start.path() + "/skin/", removedTile)));

        // The form and the boxes are made anew in each pass, so the second pass is a full start on
        // whatever the first one left on disk.
        for (int attempt = 0; attempt < 2; ++attempt) { // nothing repairs it: every start fails
            // Made before the form, because the message appears while the TForm1 constructor is
            // still running.
            MessageBoxes boxes;
            TForm1 form;
            QString expected = message;
            expected.replace("START", start.path()).replace("HIVE", start.hivePath());
            QCOMPARE(boxes.texts(), QStringList{expected});
            QCOMPARE(boxes.Boxes[0].Caption, QStringLiteral("Сдвигунки"));
            QCOMPARE(boxes.Boxes[0].Icon, QMessageBox::Critical);
            // Also checks that loading stopped at the failure: cells after cellsLoaded must have
            // no picture.
            for (int c = 1; c <= 16; ++c)
                QCOMPARE(form.Cell(c)->picture().isNull(), c > cellsLoaded);
            QCOMPARE(form.EmptyCell(), 16);
            QCOMPARE(form.GameActive(), 0);
            // Neither a value of the wrong type nor a damaged hive is ever replaced.
            if (!hive.isEmpty())
                QVERIFY(ReadHive().startsWith(hive));
        }
    }

    // Settings that cannot be read or saved at start-up are reported once; the game then runs
    // on the folders of a fresh start, writing nothing, so a game can be played and solved. The
    // record cannot be stored either, and says so unless there is no settings file to read.
    void unreadableSettings_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("recordMessage");
        QTest::newRow("damaged") << "damaged"
                                 << "Settings file HIVE is damaged at line 4." << true;
        QTest::newRow("pipe") << "fifo"
                              << "Settings file HIVE is not a regular file." << true;
        QTest::newRow("link to /dev/zero") << "zero"
                                           << "Settings file HIVE is not a regular file." << true;
        QTest::newRow("20 MB") << "large"
                               << "Settings file HIVE is too large." << true;
        QTest::newRow("no right to read") << "unreadable"
                                          << "Settings file HIVE cannot be read." << true;
        QTest::newRow("settings folder is a file") << "blocked"
                                                   << "Failed to set data for 'InstDir'" << false;
        QTest::newRow("no home")
            << "nohome"
            << "Cannot determine the settings folder: neither XDG_CONFIG_HOME nor HOME is an "
               "absolute path."
            << true;
    }
    void unreadableSettings()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        QFETCH(bool, recordMessage);
        StartFolder start;
        QVERIFY(start.ready());
        const QString hive = start.hivePath();
        const QString folder = QFileInfo(hive).path();
        QVERIFY(QDir().mkpath(folder));
        if (kind == "damaged")
            QVERIFY(WriteHive("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Brelkon]\n\"A\"=\"b\n"));
        if (kind == "fifo")
            QCOMPARE(mkfifo(qPrintable(hive), 0600), 0);
        if (kind == "zero")
            QVERIFY(QFile::link("/dev/zero", hive));
        if (kind == "large")
            QVERIFY(WriteHive("REGEDIT4\n;" + QByteArray(20'000'000, 'x') + "\n"));
        if (kind == "blocked") {
            QVERIFY(QDir(folder).removeRecursively());
            QFile blocker(folder);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        if (kind == "unreadable") {
            QVERIFY(WriteHive(HiveHeader + Defaults(start.path()).toUtf8()));
            QVERIFY(QFile::setPermissions(hive, QFile::Permissions()));
        }
        const QByteArray home = qgetenv("HOME");
        if (kind == "nohome") {
            qunsetenv("HOME");
            qunsetenv("XDG_CONFIG_HOME");
        }
        const QFileInfo before(hive);
        const QByteArray bytes = kind == "fifo" || kind == "zero" ? QByteArray() : ReadFile(hive);
        message.replace("HIVE", hive);

        std::optional<PlayerRights> player;
        if (kind == "unreadable")
            player.emplace();
        MessageBoxes boxes;
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        QCOMPARE(boxes.texts(), QStringList{message});
        QCOMPARE(form.SoundDir, start.path() + "/sound/");
        QVERIFY(SolvedBoardShown(form));

        QTest::keyClick(form.windowHandle(), Qt::Key_F2);
        QCOMPARE(form.GameActive(), 1);
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.ShowPosition(BlankIn(15));
        QTest::keyClick(form.windowHandle(), Qt::Key_Left);
        QCOMPARE(form.GameActive(), 0); // solved
        // The win picture comes once the solving tile has arrived.
        QTRY_VERIFY(form.findChild<PictureControl *>("Image17")->isVisible());
        QCOMPARE(boxes.texts(), QStringList(recordMessage ? 2 : 1, message));
        qputenv("HOME", home);
        player.reset();

        // Nothing was written.
        QCOMPARE(QFileInfo(hive).exists(), before.exists());
        QCOMPARE(QFileInfo(hive).lastModified(), before.lastModified());
        if (!bytes.isEmpty())
            QVERIFY(ReadHive() == bytes);
        QVERIFY(!QFileInfo::exists(folder + "/registry.reg.lock") || kind == "blocked");
    }

    // A start directory that was deleted gives no folder to seed from: that is reported and
    // nothing is written, so a later start from the right folder seeds the right paths.
    void deletedStartDirectory()
    {
        StartFolder start;
        QVERIFY(start.ready());
        QVERIFY(QDir(start.path()).mkdir("gone"));
        QVERIFY(QDir::setCurrent(start.path() + "/gone"));
        // Linux allows removing a directory that is still a process's current one; asking for the
        // current folder then fails.
        QVERIFY(QDir(start.path()).rmdir("gone"));
        MessageBoxes boxes;
        TForm1 form;
        QCOMPARE(boxes.texts(), QStringList{"Cannot determine the current folder."});
        // Not even the settings folder may be created, or a later start could find half-made
        // settings.
        QVERIFY(!QFileInfo::exists(QFileInfo(start.hivePath()).path()));
        QCOMPARE(form.GameActive(), 0);

        // The second form stands for the later start, now from a folder that exists.
        QVERIFY(QDir::setCurrent(start.path()));
        TForm1 next;
        QVERIFY(ReadHive().contains(Defaults(start.path()).toUtf8()));
    }

    void rootAsStartDirectory()
    {
        StartFolder start;
        QVERIFY(start.ready());
        QDir::setCurrent("/");
        MessageBoxes boxes;
        TForm1 form;
        QCOMPARE(form.StartDir, QStringLiteral("/"));
        // The paths are joined without a check for a slash already there: "/" plus "/skin/" gives
        // "//skin/". The system reads the doubled slash as one, so the test expects it to stay.
        QCOMPARE(form.SkinPath, QStringLiteral("//skin/"));
        QCOMPARE(form.SoundDir, QStringLiteral("//sound/"));
        QVERIFY(ReadHive().contains("\"InstDir\"=\"//\"\n\"SkinPath\"=\"//skin/\"\n"));
        // The sound is the first file start-up opens.
        QCOMPARE(boxes.texts(), QStringList{"Couldn't open //sound/shh.wav."});
    }

    // An installed game, started in the player's folder, whose stored folders are gone (stored
    // by a build tree deleted since) asks once whether to go back to the folder's own: going
    // back stores them in place of those gone and keeps the records; staying starts as before,
    // with the missing file reported. Started anywhere else, or with the folders there, it asks
    // nothing.
    void storedFoldersGone_data()
    {
        QTest::addColumn<bool>("soundGone");
        QTest::addColumn<bool>("skinGone");
        QTest::addColumn<bool>("playerFolder");
        QTest::addColumn<QString>("answer"); // the button pressed when asked
        QTest::newRow("both gone, back") << true << true << true << "Вернуться";
        QTest::newRow("both gone, stay") << true << true << true << "Оставить";
        QTest::newRow("the sounds gone, back") << true << false << true << "Вернуться";
        QTest::newRow("the skin gone, back") << false << true << true << "Вернуться";
        QTest::newRow("the skin gone, stay") << false << true << true << "Оставить";
        QTest::newRow("nothing gone") << false << false << true << "";
        QTest::newRow("both gone, not the player's folder") << true << true << false << "";
    }
    void storedFoldersGone()
    {
        QFETCH(bool, soundGone);
        QFETCH(bool, skinGone);
        QFETCH(bool, playerFolder);
        QFETCH(QString, answer);
        StartFolder start;
        QVERIFY(start.ready());
        QTemporaryDir data;
        QVERIFY(data.isValid());
        // The player's folder is the start folder, as the installed game enters it.
        if (playerFolder)
            QVERIFY(QFile::link(start.path(), data.path() + "/sdvigunki"));
        qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
        const auto restore = qScopeGuard([] { qunsetenv("XDG_DATA_HOME"); });
        const QString tree = data.path() + "/deleted-clone/build/data/";
        const QString records = "\"Pos1Name\"=\"Ann\"\n\"Pos1Xod\"=dword:00000007\n"
                                "\"Pos2Name\"=\"Bob\"\n\"Pos2Xod\"=dword:00000008\n"
                                "\"Pos3Name\"=\"\"\n\"Pos3Xod\"=dword:00000009\n";
        const auto hive = [&](bool soundThere, bool skinThere) {
            return "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Brelkon]\n\"InstDir\"=\"" +
                   (soundThere ? start.path() + "/" : tree) + "\"\n\"SkinPath\"=\"" +
                   (skinThere ? start.path() + "/skin/" : tree + "skin/") + "\"\n" + records;
        };
        QVERIFY(WriteHive(hive(!soundGone, !skinGone).toUtf8()));

        QStringList questions, failures;
        ModalAnswers<QMessageBox> answers([&](QMessageBox *box) {
            if (box->icon() != QMessageBox::Question) {
                failures << box->text().remove(QChar(0x200B)); // the breaks it may take
                box->accept();
                return;
            }
            questions << box->text();
            QCOMPARE(box->windowTitle(), QStringLiteral("Сдвигунки"));
            for (QAbstractButton *button : box->buttons()) {
                if (button->text() == answer)
                    button->click();
            }
        });
        TForm1 form;
        const bool asked = playerFolder && (soundGone || skinGone);
        const bool back = asked && answer == "Вернуться";
        QStringList gone;
        if (soundGone)
            gone << tree + "sound/";
        if (skinGone)
            gone << tree + "skin/";
        QCOMPARE(questions, asked ? QStringList{"Папки, записанные в настройках, не найдены:\n" +
                                                gone.join('\n') + "\n\nВернуться к папкам игры в " +
                                                start.path() + "? Рекорды сохранятся."}
                                  : QStringList());
        QCOMPARE(QString::fromUtf8(ReadHive()), hive(back || !soundGone, back || !skinGone));
        QCOMPARE(form.SoundDir, (back || !soundGone ? start.path() + "/" : tree) + "sound/");
        QCOMPARE(form.SkinPath, back || !skinGone ? start.path() + "/skin/" : tree + "skin/");
        if (back || (!soundGone && !skinGone)) {
            QCOMPARE(failures, QStringList());
            QVERIFY(SolvedBoardShown(form));
        } else {
            // As before: the first file missing is reported.
            QCOMPARE(failures, QStringList{soundGone ? "Couldn't open " + tree + "sound/shh.wav."
                                                     : "Cannot open file " + tree + "skin/1.bmp."});
        }
    }

    void exitEndsTheProgram_data()
    {
        // Either the key F10 or the object name of the menu action to trigger.
        QTest::addColumn<QString>("command");
        QTest::newRow("F10") << "F10";
        QTest::newRow("Выход") << "N3";
        QTest::newRow("Очистить реестр") << "N11";
    }
    void exitEndsTheProgram()
    {
        QFETCH(QString, command);
        StartFolder start;
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        if (command == "F10")
            QTest::keyClick(form.windowHandle(), Qt::Key_F10);
        else
            form.findChild<QAction *>(command)->trigger();
        QVERIFY(!form.isVisible());
        QVERIFY(!QApplication::activePopupWidget());
        // Ending the program by F10 or the menu leaves the seeded key in the file. Clearing the
        // store ends the program too, but removes the key.
        QCOMPARE(ReadHive().contains("Brelkon"), command != "N11");
    }

    void clearingTheStoreRemovesSubkeysToo()
    {
        StartFolder start;
        QVERIFY(start.ready());
        TForm1 form;
        // Written after the form was built, so the menu command has to work from the file as it is
        // now and not from what start-up read. The second key is a neighbour that must survive.
        QVERIFY(WriteHive(ReadHive() +
                          "\n[HKEY_LOCAL_MACHINE\\Software\\Brelkon\\Extra\\Deeper]\n\"X\"=\"y\"\n"
                          "\n[HKEY_LOCAL_MACHINE\\Software\\Other]\n\"Kept\"=\"yes\"\n"));
        MessageBoxes boxes;
        form.findChild<QAction *>("N11")->trigger();
        QCOMPARE(boxes.texts(), QStringList());
        const QByteArray hive = ReadHive();
        // The name may appear nowhere, which covers the main key and the nested one, as both have
        // it in their path.
        QVERIFY(!hive.contains("Brelkon"));
        QVERIFY(hive.contains("[HKEY_LOCAL_MACHINE\\Software\\Other]\n\"Kept\"=\"yes\"\n"));

        // Clearing an absent key is silent too, and the next start seeds afresh.
        form.findChild<QAction *>("N11")->trigger();
        QCOMPARE(boxes.texts(), QStringList());
        TForm1 next;
        QVERIFY(ReadHive().contains(Defaults(start.path()).toUtf8()));
    }

    // "Очистить реестр" that cannot clear says why, leaves the file as it was and the game goes
    // on.
    void clearingThatCannotBeDone_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        const QString notCleared =
            "Settings file HIVE could not be cleared; it was left as it was.";
        QTest::newRow("read-only folder") << "readonly" << notCleared;
        // A limit on file size plays the full disk: the write fails part of the way.
        QTest::newRow("full disk") << "full" << notCleared;
        QTest::newRow("no right to read") << "unreadable"
                                          << "Settings file HIVE cannot be read.";
    }
    void clearingThatCannotBeDone()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        StartFolder start;
        QVERIFY(start.ShowGame());
        // The game starts while everything is still accessible, so the failure comes from the menu
        // command alone.
        TForm1 &form = start.game();
        const QString hive = start.hivePath();
        const QString folder = QFileInfo(hive).path();
        const QByteArray before = ReadHive();
        QVERIFY(before.contains("Brelkon"));
        // Without the right to write, no file can be created, renamed or removed in the folder,
        // even though the settings file itself could still be written.
        if (kind == "readonly")
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        if (kind == "unreadable")
            QVERIFY(QFile::setPermissions(hive, QFile::Permissions()));
        MessageBoxes boxes;
        {
            // The limited rights last just for the menu command. The size limit, declared later,
            // is lifted first when the block ends.
            const PlayerRights player;
            std::optional<FileSizeLimit> full;
            if (kind == "full")
                full.emplace(4);
            form.findChild<QAction *>("N11")->trigger();
        }
        // Permissions come back before the checks, because a failed check leaves the test at once,
        // and the file must be readable for the comparison.
        QVERIFY(
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(QFile::setPermissions(hive, QFile::ReadOwner | QFile::WriteOwner));
        QCOMPARE(boxes.texts(), QStringList{QString(message).replace("HIVE", hive)});
        // A successful clearing closes the window, so a visible one shows that the failure stopped
        // the exit as well.
        QVERIFY(form.isVisible());
        QCOMPARE(ReadHive(), before);
        // A file that merely could not be cleared must not be set aside as damaged, and the
        // attempt may leave no temporary files.
        QVERIFY(!QFileInfo::exists(hive + ".damaged"));
        QCOMPARE(SaveLeftovers(), QStringList());

        // The game goes on.
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTest::keyClick(form.windowHandle(), Qt::Key_F2);
        QCOMPARE(form.GameActive(), 1);
    }

    void failureReport_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        // A full stop is added after a letter, a digit or a slash. Text that already ends in a
        // full stop, a quote or an exclamation mark stays as it is.
        QTest::newRow("letter") << "Cannot open file a.bmp"
                                << "Cannot open file a.bmp.";
        QTest::newRow("full stop") << "Done."
                                   << "Done.";
        QTest::newRow("quote") << "Invalid data type for 'X'"
                               << "Invalid data type for 'X'";
        QTest::newRow("bang") << "Ошибка !!!"
                              << "Ошибка !!!";
        // A Cyrillic letter counts as a letter too, so the test for one cannot be limited to
        // ASCII.
        QTest::newRow("cyrillic") << "Ошибка"
                                  << "Ошибка.";
        QTest::newRow("digit") << "line 4"
                               << "line 4.";
        QTest::newRow("slash") << "a/"
                               << "a/.";
    }
    void failureReport()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        MessageBoxes boxes;
        ShowFailure(text);
        QCOMPARE(boxes.texts(), QStringList{shown});
    }

    // A failure text too long for the screen is shortened in the middle until the box, its OK
    // button included, fits on the screen; the whole text is in the box's details.
    void longFailureFitsTheScreen_data()
    {
        QTest::addColumn<QString>("text");
        // The rows strain the box in different ways: one long word without a place to break, many
        // short lines that make it tall, and a text so large that measuring it must stay quick.
        QTest::newRow("5,000-character path")
            << "Cannot open file /" + QString(5000, QLatin1Char('d')) + "/7.bmp";
        QTest::newRow("500 lines") << QString("line\n").repeated(500) + "end";
        QTest::newRow("6 MB") << "Cannot open file /" + QString(6'000'000, QLatin1Char('d'));
    }
    void longFailureFitsTheScreen()
    {
        QFETCH(QString, text);
        // A failed QVERIFY inside the lambda leaves only the lambda. The flag is set at its very
        // end, so the check after ShowFailure notices when it did not run through.
        bool checked = false;
        // ShowFailure does not return while its box is open, so the checks are queued beforehand
        // and run from the box's own event loop.
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            // Closes the box however the lambda is left, also after a failed check; otherwise
            // ShowFailure would wait forever.
            auto closeBox = qScopeGuard([&] { box->accept(); });
            QVERIFY(QTest::qWaitForWindowExposed(box));
            // The available area leaves out panels and docks, and the frame geometry below
            // includes the title bar and borders.
            const QRect area = box->screen()->availableGeometry();
            QVERIFY2(area.contains(box->frameGeometry()),
                     qPrintable(QTest::toString(box->frameGeometry())));
            QAbstractButton *ok = box->button(QMessageBox::Ok);
            // The button's position is relative to its parent, so it is mapped to the screen
            // before the comparison.
            QVERIFY(area.contains(QRect(ok->mapToGlobal(QPoint()), ok->size())));
            QVERIFY(box->text().size() < text.size());
            // The details hold the complete text with the full stop that ShowFailure adds, as each
            // row's text ends in a letter.
            QCOMPARE(box->detailedText(), text + ".");
            checked = true;
        });
        ShowFailure(text);
        QVERIFY(checked);
    }

    // A failure's details (why a save was refused, say) are in the box's details, after the
    // whole text where that was shortened; the text shown stays the failure's own.
    void failureDetailsShown_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("detailed");
        const QString why = "The lock file /x/registry.reg.lock cannot be opened: …";
        QTest::newRow("short") << "Failed to set data for 'Pos1Name'"
                               << "Failed to set data for 'Pos1Name'" << why;
        const QString path = "/" + QString(5000, QLatin1Char('d'));
        QTest::newRow("shortened") << "Failed to set data for " + path << QString()
                                   << "Failed to set data for " + path + ".\n\n" + why;
    }
    void failureDetailsShown()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QFETCH(QString, detailed);
        bool checked = false;
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            auto closeBox = qScopeGuard([&] { box->accept(); });
            if (!shown.isEmpty())
                QCOMPARE(box->text(), shown);
            QCOMPARE(box->detailedText(), detailed);
            checked = true;
        });
        ShowFailure(text, "The lock file /x/registry.reg.lock cannot be opened: …");
        QVERIFY(checked);
    }
};

APPLICATION_TEST_MAIN(TestMainForm)
#include "test_mainform.moc"
