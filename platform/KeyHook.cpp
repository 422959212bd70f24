#include "platform/KeyHook.h"

#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMessageBox>

KeyHook::Press KeyHook::PressOf(QWindow *window, const QKeyEvent &event)
{
    return {window, event.key(), event.modifiers(), event.isAutoRepeat(), event.timestamp()};
}

// The hook stays out of the loops that belong to the system in the original design: an open menu
// or the menu bar's keyboard navigation, message boxes and the file dialog. The menu bar has the
// focus only while it navigates, provided its window can take the focus back.
bool KeyHook::IsIdle()
{
    if (QApplication::activePopupWidget() || qobject_cast<QMenuBar *>(QApplication::focusWidget()))
        return true;
    QWidget *modal = QApplication::activeModalWidget();
    return qobject_cast<QMessageBox *>(modal) || qobject_cast<QFileDialog *>(modal);
}

void KeyHook::Watch(QWindow *window, QEvent *event)
{
    // A key that a shortcut might take arrives first as a shortcut override, and the key press
    // follows only when no shortcut took it; each press must be seen once.
    switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress: {
        const auto &keyEvent = static_cast<const QKeyEvent &>(*event);
        const Press press = PressOf(window, keyEvent);
        if (event->type() == QEvent::ShortcutOverride) {
            Overrides.insert(window, press);
        } else if (Overrides.value(window) == press) {
            Overrides.remove(window);
            return;
        }
        if (IsIdle() || keyEvent.modifiers().testFlag(Qt::AltModifier))
            return;
        emit KeyDown(keyEvent.key());
        break;
    }
    case QEvent::KeyRelease:
        Overrides.remove(window);
        break;
    default:
        break;
    }
}
