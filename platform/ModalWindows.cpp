#include "platform/ModalWindows.h"

#include "platform/FailureReport.h"
#include "platform/WindowManagerHints.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QScreen>
#include <QTimer>

namespace
{

QList<QPointer<QDialog>> Running; // the windows ExecModal runs, innermost last
std::exception_ptr PendingFailure;

} // namespace

void PlaceOnScreen(QWidget &window, QRect frame)
{
    const QWidget *parent = window.parentWidget();
    const QScreen *screen = parent ? parent->screen() : window.screen();
    const QRect area = screen->availableGeometry();
    frame.moveRight(qMin(frame.right(), area.right()));
    frame.moveBottom(qMin(frame.bottom(), area.bottom()));
    frame.moveLeft(qMax(frame.left(), area.left()));
    frame.moveTop(qMax(frame.top(), area.top()));
    window.move(frame.topLeft());
}

int ExecModal(QDialog &dialog)
{
    // Qt's own centring counts the window manager's frame twice under some window managers
    // (openbox puts the dialog a title bar too high). Centre the dialog's frame on its parent's,
    // taking its frame to be as wide as the parent's, which is known by now. Moved before it is
    // first shown, Qt takes the frame into the dialog's size, so the size is set again once its
    // loop runs.
    if (const QWidget *parent = dialog.parentWidget();
        parent && !dialog.testAttribute(Qt::WA_Moved)) {
        const QRect outer = parent->frameGeometry();
        const QRect inner = parent->geometry();
        const QSize frame(outer.width() - inner.width(), outer.height() - inner.height());
        const QSize size = dialog.size();
        const QRect wanted(QPoint(), size + frame);
        PlaceOnScreen(dialog, wanted.translated(outer.center() - wanted.center()));
        QTimer::singleShot(0, &dialog, Guarded([&dialog, size] { dialog.resize(size); }));
    }
    AskForNoBoxes(dialog);
    Running.append(&dialog);
    const int result = dialog.exec();
    Running.removeLast();
    if (PendingFailure)
        std::rethrow_exception(std::exchange(PendingFailure, nullptr));
    return result;
}

void RaiseFromModalWindow(std::exception_ptr failure)
{
    if (!Running.isEmpty() && Running.last()) {
        PendingFailure = failure;
        Running.last()->reject();
    } else {
        ReportFailure(failure);
    }
}
