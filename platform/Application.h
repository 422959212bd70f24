#pragma once

#include <QApplication>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QTranslator>
#include <exception>
#include <utility>

class QDialog;
class QKeyEvent;
class QWindow;

// The application object. Its notify() is the single top-level failure report: a failure that
// ends an event handler is shown in a message box and the program goes on. It also hosts the
// application-wide key hook, which sees each key press once, in every window of the program,
// before the focused control gets it, and consumes nothing.
class Application : public QApplication
{
    Q_OBJECT

public:
    Application(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // Shows a failure: critical icon, the program's title "Сдвигунки" as caption, the failure's
    // text with "." added when its last character sorts after ".".
    static void ShowFailure(const QString &text);
    // Reports a failure raised by work that does not run inside an event, such as the creation
    // of the main window.
    static void ReportFailure(std::exception_ptr failure);

    // Moves a window about to be shown so that its frame, wanted at frame, lies inside the
    // available area of its screen, as near to frame as it can; one larger than the area has its
    // top-left corner, where its title and menu bar are, at the area's.
    static void PlaceOnScreen(QWidget &window, QRect frame);

    // Runs a modal window. A failure that the key hook met while the window was open closed the
    // window; it is raised again here, so that the routine that opened the window stops.
    static int ExecModal(QDialog &dialog);

signals:
    // A key pressed without Alt (with Alt it is a system key and is not reported). Shift and Ctrl
    // are not looked at; every auto-repeat press counts.
    void KeyDown(int key);

private:
    void WatchKeys(QWindow *window, QEvent *event);
    static bool HookIsIdle();

    // A press taken from a shortcut override, so that the key press that may follow it with the
    // same values is not taken a second time.
    struct Press {
        QWindow *Window = nullptr;
        int Key = 0;
        Qt::KeyboardModifiers Modifiers;
        bool AutoRepeat = false;
        quint64 Timestamp = 0;
        bool operator==(const Press &) const = default;
    };
    static Press PressOf(QWindow *window, const QKeyEvent &event);
    // The last override of each window, kept until its key press or a release in that window: the
    // handling of a press may open a message box, whose own keys must not make the press's key
    // press look new once the box has closed.
    QHash<QWindow *, Press> Overrides;

    QTranslator QtTranslator;              // Qt's own texts in Russian
    QList<QPointer<QDialog>> ModalWindows; // innermost last
    std::exception_ptr PendingFailure;
};
