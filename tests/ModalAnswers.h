#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <functional>

class HeldLock;
class QDialog;
class QPushButton;
class TCreatSkin;
class TForm1;

// Answering the program's modal windows as a player would, while the code under test waits in
// their loops.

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

// Answers the question whether to try a save again while another copy of the game holds the
// settings with the button of that text; when the answer tries again, the other copy lets go
// first. Keeps the questions' texts.
class BusyAnswers : public QObject
{
public:
    BusyAnswers(const QString &button, HeldLock &other);
    QStringList Questions;

private:
    QTimer Poll;
};

// Answers every modal window of class Window that opens while it lives with Answer, once the
// window is on screen. A window that a failed check in Answer left open is closed, so that the
// test does not wait in its loop.
template <class Window> class ModalAnswers : public QObject
{
public:
    explicit ModalAnswers(std::function<void(Window *)> answer) : Answer(std::move(answer))
    {
        Poll.setInterval(5);
        QObject::connect(&Poll, &QTimer::timeout, [this] {
            const QPointer<Window> window =
                qobject_cast<Window *>(QApplication::activeModalWidget());
            if (window && window->isVisible() && window != Answered) {
                Answered = window;
                ++Count;
                if (QTest::qWaitForWindowExposed(window))
                    Answer(window);
                if (QTest::currentTestFailed() && window && window->isVisible())
                    window->reject();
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

// Runs open; once a modal window other than the one already open is up and active, runs inside
// on it, then closes it through its close box. Returns the class of the window that opened, or
// nothing when none did.
QString WhileOpen(const std::function<void()> &open,
                  const std::function<void(QDialog &)> &inside = {});

// Runs open, which opens a modal window of class Window as a child of owner, and runs steps on
// that window as soon as its loop runs, before it is active; closes it afterwards if the steps
// left it open, so that a failed check cannot leave the test waiting. False when no such window
// opened.
template <class Window>
[[nodiscard]] bool InModalWindow(QWidget &owner, const std::function<void()> &open,
                                 const std::function<void(Window &)> &steps)
{
    bool opened = false;
    QTimer::singleShot(0, &owner, [&] {
        QPointer<Window> window = owner.findChild<Window *>();
        if (!window)
            return;
        opened = true;
        steps(*window);
        if (window && window->isVisible())
            window->reject();
    });
    open();
    return opened;
}

QPushButton *Button(const QWidget &window, const char *name);
// Opens a skin creation window through the menu command.
TCreatSkin *OpenCreationWindow(TForm1 &form);
// Clicks "Открыть *.bmp файл" and answers the file dialog: chooses fileName, typed into the
// dialog, or cancels when fileName is empty. False when no dialog showed.
[[nodiscard]] bool ChooseFile(TCreatSkin *window, const QString &fileName);
