// The rules and About windows: their layout, how they open and close, and play behind them.
#include "game/MainForm.h"
#include "help/InfoWindow.h"
#include "platform/ModalWindows.h"
#include "skins/PictureControl.h"
#include "tests/BoardPositions.h"
#include "tests/ModalAnswers.h"
#include "tests/StartFolder.h"
#include "tests/TestFiles.h"
#include "tests/TestMain.h"

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <functional>

namespace
{

// Makes the main window the active one; false when it did not become active.
[[nodiscard]] bool Activate(TForm1 &form)
{
    // activateWindow is a request that the window system may honour later, so the wait runs the
    // event loop until the form is active or the default timeout passes. Callers need the result,
    // as the keys sent afterwards depend on an active window.
    form.activateWindow();
    if (!QTest::qWaitForWindowActive(&form)) {
        qWarning("The main window did not become active");
        return false;
    }
    return true;
}

// Opens the rules window by its key, the About window by its menu item.
void OpenBy(TForm1 &form, const QString &command)
{
    // The key goes to the native window handle, so Qt routes it as it would a real press. A
    // command other than F1 is taken as the object name of a QAction of the form and must exist
    // there, because the pointer from findChild is used unchecked.
    if (command == "F1")
        QTest::keyClick(form.windowHandle(), Qt::Key_F1);
    else
        form.findChild<QAction *>(command)->trigger();
}

// A copy of what a label shows, which can outlive its window. The windows test compares such
// copies across two openings and across resizes.
struct LabelState {
    QString Name;
    QRect Geometry;
    QString Text;
    // Compares name, geometry and text together; comparing two lists of labels relies on it.
    bool operator==(const LabelState &) const = default;
};

// The list follows the order of the dialog's children, and comparing lists depends on order, so
// two openings match only if their labels are also created in the same order.
QList<LabelState> Labels(const QDialog &dialog)
{
    QList<LabelState> result;
    for (const QLabel *label : dialog.findChildren<QLabel *>())
        result.append({label->objectName(), label->geometry(), label->text()});
    return result;
}

} // namespace

// Qt Test runs every private slot as a test, once per row of the slot with the same name and the
// suffix _data where there is one. The tests declare StartFolder before the form, so the form is
// destroyed first, while its folder still exists.
class TestHelp : public QObject
{
    Q_OBJECT

private slots:
    void labels_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QPoint>("position");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ownFont");
        // The rules labels share the left edge 8, so a row gives just the top; none of them is
        // expected to have a font set on itself.
        const auto rules = [](const char *name, int top, const QString &text) {
            QTest::addRow("rules %s", name) << "F1" << name << QPoint(8, top) << text << false;
        };
        rules("Label1", 8, "Необходимо установить цифры");
        rules("Label2", 24, "в том порядке, в котором они ");
        rules("Label3", 40, "появляются в момент запуска");
        rules("Label4", 56, "программы");
        rules("Label5", 80, "Перемещение цифр производистся");
        rules("Label6", 96, "стрелками на клавиатуре");
        rules("Label7", 112, "или щелчком мышки по ячейке,");
        rules("Label8", 128, "которую Вы хотите передвинуть");
        // The left edges differ here, so a row gives the whole point. Wrapping the name in
        // QByteArray compares its characters, where two plain char pointers would compare
        // addresses.
        const auto about = [](const char *name, QPoint position, const QString &text) {
            QTest::addRow("about %s", name)
                << "N6" << name << position << text << (QByteArray(name) == "Label4");
        };
        about("Label1", {32, 8}, "Программа сдвигунки");
        // The version macro must expand to a string literal, since it is joined to the text before
        // it by the compiler.
        about("Label5", {56, 24}, "Версия:  " SDVIGUNKI_VERSION);
        about("Label2", {8, 40}, "С предложениями обращатся:");
        about("Label3", {24, 72}, "sdvigunki@gmail.com");
        about("Label4", {16, 88}, "sdvigunki.github.io");
    }
    void labels()
    {
        QFETCH(QString, command);
        QFETCH(QString, name);
        QFETCH(QPoint, position);
        QFETCH(QString, text);
        QFETCH(bool, ownFont);
        StartFolder start;
        QVERIFY(start.ready());
        TForm1 form;
        form.show();
        QVERIFY(Activate(form));
        // A check that fails inside the callback returns from the callback alone; the test
        // function then goes on after WhileOpen.
        const QString opened =
            WhileOpen([&] { OpenBy(form, command); },
                      [&](QDialog &dialog) {
                          const auto *label = dialog.findChild<QLabel *>(name);
                          QVERIFY(label);
                          QCOMPARE(label->text(), text);
                          QCOMPARE(label->pos(), position);
                          QCOMPARE(label->size(), label->sizeHint()); // sized to its text
                          QVERIFY(label->alignment().testFlag(Qt::AlignLeft));
                          QCOMPARE(label->focusPolicy(), Qt::NoFocus);
                          QVERIFY(label->isVisible());
                          // Nothing is cut off at the window's size.
                          QVERIFY2(dialog.rect().contains(label->geometry()),
                                   qPrintable(QStringLiteral("%1 wide").arg(label->width())));
                          // WA_SetFont tells a font set on the label itself from one inherited
                          // from the dialog. Label4 of the About window has its own, yet the next
                          // check wants it equal to the dialog's font.
                          QCOMPARE(label->testAttribute(Qt::WA_SetFont), ownFont);
                          QCOMPARE(label->font(), dialog.font());
                          QCOMPARE(label->palette().color(QPalette::WindowText),
                                   dialog.palette().color(QPalette::WindowText));
                      });
        // An empty name means that no window opened, in which case the checks above did not run
        // and must not count as passed.
        QVERIFY(!opened.isEmpty());
    }

    void windows_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QSize>("size");
        // The counts agree with the rows of labels_data: eight labels for the rules window, five
        // for the About window.
        QTest::addColumn<int>("labelCount");
        QTest::newRow("rules") << "F1"
                               << "TForm2"
                               << "Правила игры" << QSize(206 - 8, 188 - 27) << 8;
        QTest::newRow("about") << "N6"
                               << "TForm3"
                               << "О программе" << QSize(175 - 8, 136 - 27) << 5;
    }
    // Each opening is a new window, the same as the first, however the last one was left; and
    // it closes only through its frame.
    void windows()
    {
        QFETCH(QString, command);
        QFETCH(QString, className);
        QFETCH(QString, caption);
        QFETCH(QSize, size);
        QFETCH(int, labelCount);
        StartFolder start;
        QVERIFY(start.ready());
        TForm1 form;
        form.show();
        // Off the centre, a window centred on the screen cannot pass for one centred on the form.
        form.move(20, 30); // away from the screen's centre
        QList<LabelState> first;
        // QPointer becomes null when the dialog is destroyed, which lets the test see after
        // closing whether the window was released.
        QPointer<QDialog> previous;
        for (int opening = 0; opening < 2; ++opening) {
            QVERIFY(Activate(form));
            const QString opened = WhileOpen(
                [&] { OpenBy(form, command); },
                [&](QDialog &dialog) {
                    QCOMPARE(dialog.windowTitle(), caption);
                    // The design's size, widened where the font here needs more room: the labels
                    // keep a margin of 8 to the right and below.
                    QSize needed;
                    // right() and bottom() name the last pixel inside a rectangle, hence 9 for a
                    // margin of 8. A label at x 8 that is 182 wide ends at pixel 189 and needs a
                    // width of 198.
                    for (const QLabel *label : dialog.findChildren<QLabel *>())
                        needed = needed.expandedTo(
                            QSize(label->geometry().right() + 9, label->geometry().bottom() + 9));
                    // expandedTo takes the larger width and the larger height separately, so one
                    // side may grow while the other keeps the design's value.
                    QCOMPARE(dialog.size(), size.expandedTo(needed));
                    QCOMPARE(dialog.parentWidget(), &form);
                    QVERIFY(dialog.isModal());
                    // Both are top-level windows, so their geometries share screen coordinates.
                    // Centres are rounded to whole pixels, which is why a difference of one pixel
                    // along one axis is accepted.
                    const QPoint offCentre = dialog.geometry().center() - form.geometry().center();
                    QVERIFY(offCentre.manhattanLength() <= 1);
                    const Qt::WindowFlags flags = dialog.windowFlags();
                    QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
                    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
                    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
                    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
                    QVERIFY(!flags.testFlag(Qt::WindowContextHelpButtonHint));
                    // A window of fixed size has equal minimum and maximum sizes; this one must
                    // stay resizable.
                    QVERIFY(dialog.minimumSize() != dialog.maximumSize());
                    QCOMPARE(dialog.font().family(), QStringLiteral("MS Sans Serif"));
                    QCOMPARE(dialog.font().pointSize(), 8);
                    // Text labels and nothing else.
                    QCOMPARE(dialog.findChildren<QWidget *>().size(), labelCount);
                    QCOMPARE(dialog.findChildren<QLabel *>().size(), labelCount);

                    // Taken before any key or resize, so that it serves as the reference for both
                    // the first opening and the resizes below.
                    const QList<LabelState> labels = Labels(dialog);
                    if (opening == 0)
                        first = labels;
                    else
                        QCOMPARE(labels, first);

                    // A plain QDialog closes on Escape, so this window has to keep that from
                    // happening. Return and Enter are separate keys in Qt, the latter on the
                    // keypad.
                    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
                        QTest::keyClick(dialog.windowHandle(), key);
                        QVERIFY(dialog.isVisible());
                    }
                    // Resizing, smaller or larger, moves no label.
                    for (QSize other : {QSize(60, 40), QSize(500, 400)}) {
                        dialog.resize(other);
                        // Shows that no minimum size held the window back; otherwise the label
                        // check would pass without a real resize.
                        QCOMPARE(dialog.size(), other);
                        QCOMPARE(Labels(dialog), labels);
                    }
                    // Left changed, for the next opening to show that it does not reuse this one.
                    for (QLabel *label : dialog.findChildren<QLabel *>()) {
                        label->setText("changed");
                        label->move(1, 1);
                    }
                    previous = &dialog;
                });
            QCOMPARE(opened, className);
            QVERIFY(!previous); // released once closed
        }
    }

    // While any modal window of the program is open, F1 opens no rules window; once it is
    // closed, F1 does again.
    void f1OnlyWithoutAModalWindow_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("rules window") << "F1";
        QTest::newRow("About window") << "N6";
        // The empty command stands for a plain dialog that the test opens itself.
        QTest::newRow("another modal window") << "";
    }
    void f1OnlyWithoutAModalWindow()
    {
        QFETCH(QString, command);
        StartFolder start;
        QVERIFY(start.ready());
        TForm1 form;
        form.show();
        QVERIFY(Activate(form));
        const auto open = [&] {
            if (!command.isEmpty()) {
                OpenBy(form, command);
            } else {
                // The dialog lives on the stack and is destroyed when the lambda returns, which
                // also takes it off the form's list of children before the form goes.
                QDialog other(&form);
                ExecModal(other);
            }
        };
        // Set by the callback, since its checks would pass unnoticed if it did not run at all.
        bool inside = false;
        WhileOpen(open, [&](QDialog &dialog) {
            inside = true;
            // The inner WhileOpen watches for a second window while the first is still open; the
            // empty name it must return says that F1 opened none.
            const QString nested =
                WhileOpen([&] { QTest::keyClick(dialog.windowHandle(), Qt::Key_F1); });
            QCOMPARE(nested, QString());
            QVERIFY(dialog.isVisible());
        });
        QVERIFY(inside);
        QVERIFY(Activate(form));
        // Proves that F1 works again from the form, so the empty result above came from the open
        // window and not from a dead key.
        QCOMPARE(WhileOpen([&] { QTest::keyClick(form.windowHandle(), Qt::Key_F1); }),
                 QStringLiteral("TForm2"));
    }

    void arrowKeysBehind_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("rules") << "F1";
        QTest::newRow("about") << "N6";
    }
    void arrowKeysBehind()
    {
        QFETCH(QString, command);
        StartFolder start;
        QVERIFY(start.ready());
        TForm1 form;
        form.show();
        QVERIFY(Activate(form));
        StartGameAt(form, BlankIn(6));
        WhileOpen([&] { OpenBy(form, command); },
                  [&](QDialog &dialog) {
                      // A tile slides in the direction of the arrow and the blank goes the other
                      // way. Left brings the tile of cell 7 into cell 6, so the blank goes from 6
                      // to 7; Up brings the tile of cell 11 into cell 7, so the blank goes to 11,
                      // one row of four further.
                      QTest::keyClick(dialog.windowHandle(), Qt::Key_Left);
                      QCOMPARE(form.EmptyCell(), 7);
                      QTest::keyClick(dialog.windowHandle(), Qt::Key_Up);
                      QCOMPARE(form.EmptyCell(), 11);
                      QCOMPARE(form.MoveCount(), 2);
                      // The corner pixel identifies the tile: tile 6 has come from cell 7 and tile
                      // 10 from cell 11, so the pictures have moved along with the blank.
                      QCOMPARE(form.Cell(6)->picture().pixelColor(0, 0), TileColour(6));
                      QCOMPARE(form.Cell(7)->picture().pixelColor(0, 0), TileColour(10));
                      QVERIFY(dialog.isVisible());
                  });
        QCOMPARE(form.EmptyCell(), 11);
    }

    // A move behind the window that fails closes the window, and the failure is shown after it.
    void failedMoveBehindTheWindow()
    {
        StartFolder start;
        QVERIFY(start.ready());
        TForm1 form;
        form.show();
        QVERIFY(Activate(form));
        StartGameAt(form, BlankIn(6));
        // Removed after the game has started, so the start still finds the picture and the failure
        // falls on the move.
        QVERIFY(QFile::remove(start.path() + "/skin/16.bmp"));
        MessageBoxes boxes;
        bool closed = false;
        WhileOpen([&] { OpenBy(form, "F1"); },
                  [&](QDialog &dialog) {
                      QTest::keyClick(dialog.windowHandle(), Qt::Key_Left);
                      // Noted inside the callback, while the dialog object can still be asked. The
                      // message list must still be empty at this point, which fixes the order: the
                      // window closes first, then the message appears.
                      closed = !dialog.isVisible();
                      QCOMPARE(boxes.texts(), QStringList());
                  });
        QVERIFY(closed);
        QCOMPARE(boxes.texts(), QStringList{"Cannot open file " + start.path() + "/skin/16.bmp."});
        // The blank is still in cell 6: the failed move has left the position unchanged.
        QCOMPARE(form.EmptyCell(), 6);
    }
};

APPLICATION_TEST_MAIN(TestHelp)
#include "test_help.moc"
