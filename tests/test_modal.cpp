// Behind a modal window of ours the main window takes no command by any path: Qt keeps the mouse
// and the keys from it, and these tests press its menu items and cells as a screen reader does,
// through their accessible actions. Only the arrow-key hook moves tiles behind the game's own
// windows.
#include "game/MainForm.h"
#include "platform/FailureReport.h"
#include "platform/PlatformError.h"
#include "skins/CreateSkin.h"
#include "skins/NewSkinFM.h"
#include "skins/PictureControl.h"
#include "store/FEnterName6.h"
#include "store/RecordTable.h"
#include "store/Registry.h"
#include "store/Settings.h"
#include "tests/BoardPositions.h"
#include "tests/HiveFiles.h"
#include "tests/ModalAnswers.h"
#include "tests/ScreenReader.h"
#include "tests/SkinFolderWindow.h"
#include "tests/StartFolder.h"
#include "tests/TestMain.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>

namespace
{

// What a command behind the window would have changed.
struct Seen {
    Cells Board;
    qint32 MoveCount;
    bool Running;
    QByteArray Hive;
    bool Visible;
    bool operator==(const Seen &) const = default;
};

Seen Look(TForm1 &form)
{
    return {form.Board(), form.MoveCount(), form.Session().Running(), ReadHive(), form.isVisible()};
}

// Presses Новая игра, Очистить реестр and Выход, and the cells beside the blank, as a screen
// reader does; true when the window, its game and the settings file stayed as they were.
[[nodiscard]] bool PressesChangeNothing(TForm1 &form)
{
    const Seen before = Look(form);
    for (const char *command : {"N2", "N11", "N3"}) {
        if (!PressMenuItem(form, command)) {
            qWarning("No menu item %s", command);
            return false;
        }
    }
    for (int c = 1; c <= 16; ++c)
        PressControl(form.Cell(c));
    QCoreApplication::processEvents();
    if (Look(form) == before)
        return true;
    qWarning("A command ran behind the modal window");
    return false;
}

// The test's failure, raised by the save the retry question is about.
[[noreturn]] void Busy()
{
    throw FileInUse(QStringLiteral("test.reg is in use"));
}

} // namespace

class TestModal : public QObject
{
    Q_OBJECT

private slots:
    // Each modal window the main window opens, and the message boxes and the file dialog, which
    // the key hook stays out of.
    void noCommandBehindAModalWindow_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("arrowsMove");
        QTest::newRow("Правила") << "N5" << true;
        QTest::newRow("О программе") << "N6" << true;
        QTest::newRow("Выбор шкуры") << "N7" << true;
        QTest::newRow("Таблица рекордов") << "N10" << true;
        QTest::newRow("a failure") << "failure" << false;
        QTest::newRow("the retry question") << "retry" << false;
        QTest::newRow("the picture to cut") << "picture" << false;
    }
    void noCommandBehindAModalWindow()
    {
        QFETCH(QString, window);
        QFETCH(bool, arrowsMove);
        StartFolder start;
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        StartGameAt(form, BlankIn(6));
        TCreatSkin *maker = window == "picture" ? OpenCreationWindow(form) : nullptr;
        bool checked = false;
        const QString opened = WhileOpen(
            [&] {
                if (window == "failure") {
                    ShowFailure(QStringLiteral("Проба"));
                } else if (window == "retry") {
                    try {
                        RetryWhileInUse(Busy, QStringLiteral("Рекорд не сохранен"));
                    } catch (const EPlatformError &) {
                        // closed through its close box: not tried again
                    }
                } else if (maker) {
                    QTest::mouseClick(Button(*maker, "BtnLoadPicture"), Qt::LeftButton);
                } else {
                    form.findChild<QAction *>(qPrintable(window))->trigger();
                }
            },
            [&](QDialog &dialog) {
                QVERIFY(PressesChangeNothing(form));
                QTest::keyClick(dialog.windowHandle(), Qt::Key_Left);
                QCOMPARE(form.EmptyCell(), arrowsMove ? 7 : 6);
                checked = true;
            });
        QVERIFY(!opened.isEmpty());
        QVERIFY(checked);
        // The main window takes its commands again once the window has closed.
        QVERIFY(PressMenuItem(form, "N2"));
        QCOMPARE(form.MoveCount(), 0);
        QVERIFY(form.Session().Position().Board != BlankIn(arrowsMove ? 7 : 6).Board);
    }

    // The name window after a win: Новая игра pressed behind it starts no game, and the record
    // keeps the won game.
    void noCommandBehindTheNameWindow()
    {
        StartFolder start;
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        bool checked = false;
        ModalAnswers<TForm6> names([&](TForm6 *window) {
            QVERIFY(PressesChangeNothing(form));
            window->findChild<QLineEdit *>("Edit1")->insert("Ann");
            QTest::keyClick(window->windowHandle(), Qt::Key_Return);
            checked = true;
        });
        StartGameAt(form, BlankIn(15, 9));
        QTest::keyClick(form.windowHandle(), Qt::Key_Left);
        QCOMPARE(names.Count, 1);
        QVERIFY(checked);
        QCOMPARE(form.GameActive(), 0);
        TRegistry Reg;
        QVERIFY(Reg.OpenKey(SettingsKey, false));
        QCOMPARE(Reg.ReadString(RecordNameValue(1)), QStringLiteral("Ann"));
        QCOMPARE(Reg.ReadInteger(RecordCountValue(1)), 10);
    }

    // While the question whether to try a record's save again is open, Очистить реестр and
    // Новая игра pressed behind it do nothing; tried again, the record lands.
    void recordKeptWhilePressedBehindTheQuestion()
    {
        StartFolder start;
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        HeldLock other;
        QVERIFY(other.Take());
        ModalAnswers<TForm6> names([](TForm6 *window) {
            window->findChild<QLineEdit *>("Edit1")->insert("Ann");
            QTest::keyClick(window->windowHandle(), Qt::Key_Return);
        });
        ModalAnswers<QMessageBox> question([&](QMessageBox *box) {
            QVERIFY(PressesChangeNothing(form));
            other.Release();
            box->button(QMessageBox::Retry)->click();
        });
        StartGameAt(form, BlankIn(15, 9));
        QTest::keyClick(form.windowHandle(), Qt::Key_Left);
        QCOMPARE(question.Count, 1);
        TRegistry Reg;
        QVERIFY(Reg.OpenKey(SettingsKey, false));
        QCOMPARE(Reg.ReadString(RecordNameValue(1)), QStringLiteral("Ann"));
        QCOMPARE(Reg.ReadInteger(RecordCountValue(1)), 10);
    }

    // The skin folder window's own buttons take no press while the question about its save is
    // open over it.
    void skinFolderButtonsBehindTheQuestion()
    {
        StartFolder start;
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        HeldLock other;
        QVERIFY(other.Take());
        int questions = 0;
        QStringList messages;
        ModalAnswers<QMessageBox> boxes([&](QMessageBox *box) {
            if (box->icon() != QMessageBox::Warning) {
                messages << box->text();
                box->accept();
                return;
            }
            ++questions;
            auto *skinWindow = qobject_cast<TForm4 *>(box->parentWidget());
            QVERIFY(skinWindow);
            // A screen reader's press on a button clicks it once the button has been shown down.
            for (const char *name : {"BitBtn1", "BitBtn2"}) {
                QPushButton *button = Button(*skinWindow, name);
                PressControl(button);
                QTRY_VERIFY(!button->isDown());
            }
            QVERIFY(skinWindow->isVisible());
            box->button(QMessageBox::Cancel)->click();
        });
        QVERIFY(WithSkinFolderWindow(form, [&](TForm4 &window) {
            Edit1(window)->setText(start.path() + "/skin/");
            QTest::mouseClick(Button(window, "BitBtn2"), Qt::LeftButton);
        }));
        QCOMPARE(questions, 1);
        QCOMPARE(messages, QStringList{"Выбор шкуры не сохранен."});
    }
};

APPLICATION_TEST_MAIN(TestModal)
#include "test_modal.moc"
