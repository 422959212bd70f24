// The windows in English, under an English locale: every text a player sees or a screen reader
// reads is translated, and fits the room the window gives it.
#include "game/MainForm.h"
#include "game/MovesText.h"
#include "help/PravilaFM.h"
#include "help/ProgramInfFM.h"
#include "skins/CreateSkin.h"
#include "skins/NewSkinFM.h"
#include "store/F5.h"
#include "store/FEnterName6.h"
#include "tests/BoardPositions.h"
#include "tests/HiveFiles.h"
#include "tests/ModalAnswers.h"
#include "tests/SkinFolderWindow.h"
#include "tests/StartFolder.h"
#include "tests/TestMain.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTimer>

namespace
{

// Every text the window and its widgets show or give a screen reader, each with where it is.
QStringList Texts(const QWidget &window)
{
    QStringList texts;
    const auto add = [&](const QObject *owner, const char *what, const QString &text) {
        if (!text.isEmpty())
            texts << QStringLiteral("%1 %2: %3").arg(owner->objectName(), what, text);
    };
    QList<const QWidget *> widgets{&window};
    for (const QWidget *widget : window.findChildren<QWidget *>())
        widgets << widget;
    for (const QWidget *widget : widgets) {
        add(widget, "title", widget->windowTitle());
        add(widget, "tooltip", widget->toolTip());
        add(widget, "status tip", widget->statusTip());
        add(widget, "what's this", widget->whatsThis());
        add(widget, "accessible name", widget->accessibleName());
        add(widget, "accessible description", widget->accessibleDescription());
        if (const auto *label = qobject_cast<const QLabel *>(widget))
            add(label, "text", label->text());
        if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
            add(button, "text", button->text());
        if (const auto *edit = qobject_cast<const QLineEdit *>(widget)) {
            add(edit, "text", edit->text());
            add(edit, "placeholder", edit->placeholderText());
        }
        if (const auto *menu = qobject_cast<const QMenu *>(widget))
            add(menu, "menu title", menu->title());
        if (const auto *list = qobject_cast<const QComboBox *>(widget)) {
            for (int i = 0; i < list->count(); ++i)
                add(list, "item", list->itemText(i));
        }
    }
    for (const QAction *action : window.findChildren<QAction *>()) {
        add(action, "text", action->text());
        add(action, "tooltip", action->toolTip());
        add(action, "status tip", action->statusTip());
    }
    return texts;
}

// The texts among these that are still Russian.
QStringList Russian(const QStringList &texts)
{
    static const QRegularExpression cyrillic(QStringLiteral("\\p{Cyrillic}"));
    return texts.filter(cyrillic);
}

// The texts that run past the room they have: a label's beyond its own rectangle or the window,
// a button's beyond its contents, a menu title beyond the menu bar.
QStringList Overflowing(const QWidget &window)
{
    QStringList overflowing;
    for (const QLabel *label : window.findChildren<QLabel *>()) {
        if (label->text().isEmpty() || !label->isVisibleTo(&window))
            continue;
        const QRect room = label->contentsRect();
        const QRect needed = label->fontMetrics().boundingRect(
            room, int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0),
            label->text());
        const QRect inWindow(label->mapTo(&window, QPoint(0, 0)), label->size());
        if (needed.width() > room.width() || needed.height() > room.height() ||
            !window.rect().contains(inWindow))
            overflowing << label->objectName() + ": " + label->text();
    }
    for (const QPushButton *button : window.findChildren<QPushButton *>()) {
        if (button->text().isEmpty() || !button->isVisibleTo(&window))
            continue;
        QStyleOptionButton option;
        option.initFrom(button);
        const QRect room =
            button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        if (button->fontMetrics().horizontalAdvance(button->text()) > room.width())
            overflowing << button->objectName() + ": " + button->text();
    }
    for (const QMenuBar *bar : window.findChildren<QMenuBar *>()) {
        for (QAction *action : bar->actions()) {
            const QRect title = bar->actionGeometry(action);
            if (title.isEmpty() || !bar->rect().contains(title))
                overflowing << action->text();
        }
    }
    return overflowing;
}

// The windows' widths in their layouts. A window widens where its texts need more room; in
// English none needs to.
const QMap<QString, int> DesignWidths{{"TForm1", 281},    {"TForm2", 198}, {"TForm3", 167},
                                      {"TForm4", 309},    {"TForm5", 281}, {"TForm6", 233},
                                      {"TCreatSkin", 295}};

// Checks that every text of window is English and fits, in a window as wide as its layout;
// false, with the texts that are not, otherwise.
[[nodiscard]] bool EnglishAndFitting(const QWidget &window)
{
    const QStringList russian = Russian(Texts(window));
    QStringList overflowing = Overflowing(window);
    if (window.width() > DesignWidths.value(window.objectName()))
        overflowing << QStringLiteral("the window, %1 pixels wide").arg(window.width());
    if (!russian.isEmpty())
        qWarning("Russian left in %s: %s", qPrintable(window.objectName()),
                 qPrintable(russian.join(u'\n')));
    if (!overflowing.isEmpty())
        qWarning("Cut off in %s: %s", qPrintable(window.objectName()),
                 qPrintable(overflowing.join(u'\n')));
    return russian.isEmpty() && overflowing.isEmpty();
}

} // namespace

class TestEnglish : public QObject
{
    Q_OBJECT

private slots:
    // The main window with its menus, its cells, both sound states, and the win picture with
    // the final status line, a long one.
    void mainWindow()
    {
        StartFolder start;
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        QCOMPARE(form.windowTitle(), QStringLiteral("Sdvigunki"));
        QVERIFY(EnglishAndFitting(form));
        QAction *sound = form.findChild<QAction *>("N9");
        for (const char *text : {"Turn sound on", "Turn sound off"}) {
            sound->trigger();
            QCOMPARE(sound->text(), QString::fromLatin1(text));
            QVERIFY(EnglishAndFitting(form));
        }
        StartGameAt(form, BlankIn(15, 999)); // no record: nothing asked
        QTest::keyClick(form.windowHandle(), Qt::Key_Left);
        QVERIFY(QTest::qWaitFor([&] { return form.findChild<QWidget *>("Image17")->isVisible(); }));
        QCOMPARE(form.findChild<QWidget *>("Image17")->accessibleName(),
                 QStringLiteral("Game over"));
        const QString status = form.findChild<QLabel *>("StatusPanel")->text();
        QVERIFY2(QRegularExpression("^Time: 0:00:\\d\\d  Moves: 1000$").match(status).hasMatch(),
                 qPrintable(status));
        QVERIFY(EnglishAndFitting(form));
    }

    // The hint's and the solve's lines, the numbers of moves with English plurals.
    void hintAndSolve()
    {
        StartFolder start;
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        StartGameAt(form, BlankIn(15, 3));
        const auto status = [&] { return form.findChild<QLabel *>("StatusPanel")->text(); };
        QTest::keyClick(form.windowHandle(), Qt::Key_F6);
        QTRY_COMPARE_WITH_TIMEOUT(status(), QStringLiteral("No record. Tile 15, 1 move left"),
                                  30'000);
        QVERIFY(EnglishAndFitting(form));
        QTest::keyClick(form.windowHandle(), Qt::Key_F6);
        QTRY_COMPARE_WITH_TIMEOUT(status(), QStringLiteral("Hint: tile 15, 1 move left"), 30'000);
        QTest::keyClick(form.windowHandle(), Qt::Key_F7);
        QTRY_COMPARE_WITH_TIMEOUT(status(), QStringLiteral("Solution: 1 move"), 30'000);
        QTRY_COMPARE_WITH_TIMEOUT(form.GameActive(), 0, 30'000);
        const std::pair<int, const char *> counts[] = {
            {1, "1 move"}, {2, "2 moves"}, {5, "5 moves"}, {11, "11 moves"}, {21, "21 moves"}};
        for (const auto &[count, text] : counts)
            QCOMPARE(MovesText(count), QString::fromLatin1(text));
    }

    void rulesAndAboutWindows()
    {
        StartFolder start;
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        bool rules = false;
        QVERIFY(InModalWindow<TForm2>(
            form, [&] { QTest::keyClick(form.windowHandle(), Qt::Key_F1); },
            [&](TForm2 &window) { rules = EnglishAndFitting(window); }));
        QVERIFY(rules);
        bool about = false;
        QVERIFY(InModalWindow<TForm3>(
            form, [&] { form.findChild<QAction *>("N6")->trigger(); },
            [&](TForm3 &window) {
                about = EnglishAndFitting(window) &&
                        window.findChild<QLabel *>("Label5")->text().startsWith("Version: ");
            }));
        QVERIFY(about);
    }

    // The skin folder window, with each of its messages.
    void skinFolderWindow()
    {
        StartFolder start;
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        QTemporaryDir empty;
        QVERIFY(empty.isValid());
        QStringList messages;
        QVERIFY(InSkinFolderWindow(form, [&](TForm4 &window) {
            QVERIFY(EnglishAndFitting(window));
            for (const QString &path : {QStringLiteral("skin"),
                                        QDir::rootPath() + "no-such-folder/", empty.path() + "/"}) {
                Edit1(window)->setText(path);
                Button(window, "BitBtn2")->click();
                messages << window.findChild<QLabel *>("Label2")->text();
                QVERIFY(EnglishAndFitting(window));
            }
        }));
        QCOMPARE(messages, (QStringList{"Error! Please try again", "The folder does not exist",
                                        "One of the files is missing"}));
    }

    void recordTableWindow()
    {
        StartFolder start;
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        bool checked = false;
        QVERIFY(InModalWindow<TForm5>(
            form, [&] { QTest::keyClick(form.windowHandle(), Qt::Key_F5); },
            [&](TForm5 &window) { checked = EnglishAndFitting(window); }));
        QVERIFY(checked);
    }

    void nameEntryWindow()
    {
        StartFolder start;
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        bool checked = false;
        ModalAnswers<TForm6> names([&](TForm6 *window) {
            checked = EnglishAndFitting(*window);
            window->accept();
        });
        StartGameAt(form, BlankIn(15));
        QTest::keyClick(form.windowHandle(), Qt::Key_Left);
        QCOMPARE(names.Count, 1);
        QVERIFY(checked);
    }

    // The skin maker and the file dialog it opens, whose texts are Qt's own but its filters
    // the program's.
    void skinMaker()
    {
        StartFolder start;
        QVERIFY(start.ShowGame());
        TCreatSkin *window = OpenCreationWindow(start.game());
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(EnglishAndFitting(*window));
        auto *dialog = window->findChild<QFileDialog *>("OpenPictureDialog1");
        QVERIFY(dialog);
        QCOMPARE(dialog->nameFilters(), (QStringList{"Pictures (*.bmp *.jpg *.jpeg *.png *.gif)",
                                                     "Bitmaps (*.bmp)", "All files (*)"}));
        bool checked = false;
        QTimer::singleShot(0, dialog, [&] {
            checked = dialog->isVisible() && Russian(Texts(*dialog)).isEmpty();
            dialog->reject();
        });
        QTest::mouseClick(Button(*window, "BtnLoadPicture"), Qt::LeftButton);
        QVERIFY(checked);
        window->close();
    }

    // The question while another copy holds the settings, with its answers, and the failure
    // box that tells the record was given up.
    void messages()
    {
        StartFolder start;
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        HeldLock other;
        QVERIFY(other.Take());
        QStringList question;
        QTimer poll;
        poll.setInterval(5);
        connect(&poll, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || box->icon() != QMessageBox::Warning)
                return;
            question << box->windowTitle() << box->text();
            for (QAbstractButton *answer : box->buttons())
                question << answer->text();
            box->reject();
        });
        poll.start();
        MessageBoxes boxes;
        ModalAnswers<TForm6> names([](TForm6 *window) { window->accept(); });
        StartGameAt(form, BlankIn(15));
        QTest::keyClick(form.windowHandle(), Qt::Key_Left);
        QCOMPARE(
            question.mid(0, 2),
            (QStringList{"Sdvigunki",
                         "The settings file is in use by another copy of the game. Try again?"}));
        QVERIFY(question.contains("Retry") && question.contains("Give up"));
        QCOMPARE(Russian(question), QStringList());
        QCOMPARE(boxes.Boxes.size(), 1);
        QCOMPARE(boxes.Boxes[0].Caption, QStringLiteral("Sdvigunki"));
        QCOMPARE(boxes.Boxes[0].Text, QStringLiteral("Score not saved."));
    }

    // The question an installed game asks when the folders it stored are gone.
    void storedFoldersQuestion()
    {
        StartFolder start;
        QVERIFY(start.ready());
        QTemporaryDir data;
        QVERIFY(data.isValid());
        // The start folder as the player's folder, which the installed game starts in.
        QVERIFY(QFile::link(start.path(), data.path() + "/sdvigunki"));
        qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
        const auto restore = qScopeGuard([] { qunsetenv("XDG_DATA_HOME"); });
        const QString gone = data.path() + "/deleted/";
        QVERIFY(WriteHive(("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Brelkon]\n\"InstDir\"=\"" +
                           gone + "\"\n\"SkinPath\"=\"" + gone + "skin/\"\n")
                              .toUtf8()));
        QStringList question;
        ModalAnswers<QMessageBox> answers([&](QMessageBox *box) {
            if (box->icon() == QMessageBox::Question) {
                question << box->windowTitle() << box->text();
                for (QAbstractButton *button : box->buttons())
                    question << button->text();
            }
            box->button(box->icon() == QMessageBox::Question ? QMessageBox::Yes : QMessageBox::Ok)
                ->click();
        });
        TForm1 form;
        QCOMPARE(question, (QStringList{"Sdvigunki",
                                        "The folders named in the settings were not found:\n" +
                                            gone + "sound/\n" + gone +
                                            "skin/\n\nGo back to the game's own folders in " +
                                            start.path() + "? Your high scores will be kept.",
                                        "Go back", "Keep"}));
    }
};

// The locale of an English-speaking player. Where the machine has no such locale, Qt says it
// keeps the C library's in UTF-8, which changes nothing here: the language comes from the name.
APPLICATION_TEST_MAIN_IN(TestEnglish, "en_US.UTF-8")

#include "test_english.moc"
