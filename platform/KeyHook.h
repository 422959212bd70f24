#pragma once

#include <QHash>
#include <QObject>

class QEvent;
class QKeyEvent;
class QWindow;

// The application-wide key hook: it sees each key press once, in every window of the program,
// before the focused control gets it, and consumes nothing. The application object feeds it
// every event a window gets.
class KeyHook : public QObject
{
    Q_OBJECT

public:
    void Watch(QWindow *window, QEvent *event);

signals:
    // A key pressed without Alt (with Alt it is a system key and is not reported). Shift and Ctrl
    // are not looked at; every auto-repeat press counts. A failure of a handler belongs to no
    // window: it is handed to RaiseFromModalWindow.
    void KeyDown(int key);

private:
    static bool IsIdle();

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
};
