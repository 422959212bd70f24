#pragma once

#include "Application.h"

#include <QColor>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

class QPushButton;
class TCreatSkin;
class TForm1;

// Set-up helpers return false, with the reason on the test log, when a step failed; the test
// checks them with QVERIFY, so a half-made fixture stops it there.

// Writes bytes to the file at path, replacing it.
[[nodiscard]] bool WriteFile(const QString &path, const QByteArray &bytes);

QPushButton *Button(const QWidget &window, const char *name);
// Opens a skin creation window through the menu command.
TCreatSkin *OpenCreationWindow(TForm1 &form);
// Clicks "Открыть *.bmp файл" and answers the file dialog: chooses fileName, typed into the
// dialog, or cancels when fileName is empty. False when no dialog showed.
[[nodiscard]] bool ChooseFile(TCreatSkin *window, const QString &fileName);

// Runs a Qt Test class under the program's own application object, so that failures are reported
// and keys are watched as in the real program.
#define APPLICATION_TEST_MAIN(TestClass)                                                           \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        Application app(argc, argv);                                                               \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }

// Answers every message box that opens while it lives, as a player pressing OK would, and keeps
// what each one said.
class MessageBoxes : public QObject
{
public:
    struct Seen {
        QString Caption;
        QString Text;
        QMessageBox::Icon Icon;
        QStringList OtherWindows; // captions of the other windows open at the time
    };
    QList<Seen> Boxes;

    MessageBoxes()
    {
        Poll.setInterval(5);
        QObject::connect(&Poll, &QTimer::timeout, [this] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                QStringList others;
                for (QWidget *window : QApplication::topLevelWidgets()) {
                    if (window != box && window->isVisible())
                        others << window->windowTitle();
                }
                Boxes.append({box->windowTitle(), box->text(), box->icon(), others});
                box->accept();
            }
        });
        Poll.start();
    }
    QStringList texts() const
    {
        QStringList result;
        for (const Seen &box : Boxes)
            result << box.Text;
        return result;
    }

private:
    QTimer Poll;
};

// Answers every modal window of class Window that opens while it lives with Answer, once the
// window is on screen.
template <class Window> class ModalAnswers : public QObject
{
public:
    explicit ModalAnswers(std::function<void(Window *)> answer) : Answer(std::move(answer))
    {
        Poll.setInterval(5);
        QObject::connect(&Poll, &QTimer::timeout, [this] {
            auto *window = qobject_cast<Window *>(QApplication::activeModalWidget());
            if (window && window->isVisible() && window != Answered) {
                Answered = window;
                ++Count;
                if (QTest::qWaitForWindowExposed(window))
                    Answer(window);
            }
        });
        Poll.start();
    }
    int Count = 0;

private:
    std::function<void(Window *)> Answer;
    QPointer<Window> Answered;
    QTimer Poll;
};

// A start directory with a skin of sixteen plain colours in skin/, the built sounds in sound/ and
// a settings folder of its own; the current directory is the start directory while it lives.
// It is also the fixture of most tests: ShowGame starts the main window in it, game() gives it.
// A test checks ready() before it uses the folder, or ShowGame(), which checks it too:
//
//     StartFolder start;
//     QVERIFY(start.ShowGame());
//     TForm1 &form = start.game();
class StartFolder
{
public:
    StartFolder();
    ~StartFolder();
    // False when the folders could not be made, filled or entered.
    [[nodiscard]] bool ready() const { return Ready; }
    QString path() const { return Start.path(); }
    QString hivePath() const;
    // The colour of tile n in the test skin.
    static QColor TileColour(int n);
    // Writes a plain-colour bitmap for tile n into folder.
    [[nodiscard]] static bool WriteTile(const QString &folder, int n, QColor colour);
    // Copies the game's three sounds into instDir + "/sound".
    [[nodiscard]] static bool CopySounds(const QString &instDir);
    [[nodiscard]] bool WriteHive(const QByteArray &text) const;
    // Stores a record table that no result can enter, so that a solve asks for no name.
    [[nodiscard]] bool ForbidRecords() const;
    QByteArray ReadHive() const;

    // Makes the main window as a player finds it after start-up here: shown and active. False
    // when it never became active or the folder is not ready. It is closed when the folder goes.
    [[nodiscard]] bool ShowGame();
    TForm1 &game() const { return *Game; }

private:
    QTemporaryDir Start;
    QTemporaryDir Config;
    QString OldCurrent;
    bool Ready = false;
    std::unique_ptr<TForm1> Game;
};
