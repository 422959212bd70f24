#include "Application.h"

#include "PlatformError.h"
#include "WindowManagerHints.h"

#include <QDialog>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLibraryInfo>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QWindow>

Application::Application(int &argc, char **argv) : QApplication(argc, argv)
{
    // Qt's own dialogs and buttons speak the program's language; without the translation they
    // stay in English.
    if (QtTranslator.load(QStringLiteral("qtbase_ru"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(&QtTranslator);
}

static Application *App()
{
    return static_cast<Application *>(QCoreApplication::instance());
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    if (receiver->isWindowType()) {
        try {
            WatchKeys(static_cast<QWindow *>(receiver), event);
        } catch (...) {
            // A key-hook failure does not belong to the modal window that is open: it leaves the
            // window's loop and stops the routine that opened the window.
            if (!ModalWindows.isEmpty() && ModalWindows.last()) {
                PendingFailure = std::current_exception();
                ModalWindows.last()->reject();
            } else {
                ReportFailure(std::current_exception());
            }
            return true;
        }
    }
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ReportFailure(std::current_exception());
        return true;
    }
}

namespace
{

// text with only its first and last keep / 2 characters, and its line breaks as spaces.
QString Shortened(const QString &text, qsizetype keep)
{
    QString shown = text.left(keep / 2) + QStringLiteral(" … ") + text.right(keep / 2);
    return shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
}

// text with a break allowed wherever a stretch without spaces, as a long path, would be wider
// than width, which would otherwise make the box as wide as the stretch.
QString Breakable(const QString &text, const QFontMetrics &metrics, int width)
{
    QString result;
    int run = 0; // the width of the stretch so far
    for (const QChar c : text) {
        const int advance = metrics.horizontalAdvance(c);
        if (c.isSpace()) {
            run = 0;
        } else if (run + advance > width) {
            result += QChar(0x200B); // a zero width space
            run = 0;
        }
        result += c;
        run += c.isSpace() ? 0 : advance;
    }
    return result;
}

// The width a message box wraps its text at: 500 pixels, or half the screen on a small one.
int WrapWidth(int screenWidth)
{
    return qMin(screenWidth / 2, 500);
}

// The height of text in a message box, wrapped as the box wraps it.
int TextHeight(const QString &text, const QFont &font, int screenWidth)
{
    QLabel label(text);
    label.setFont(font);
    label.setWordWrap(true);
    return label.heightForWidth(WrapWidth(screenWidth));
}

} // namespace

void Application::ShowFailure(const QString &text)
{
    QString message = text;
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        message += QLatin1Char('.');
    // The caption is set here rather than as the application's display name, which Qt would
    // append to every window's title.
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Сдвигунки"), QString(), QMessageBox::Ok,
                    activeWindow());
    // A text too long for the screen, such as a damaged path, would push the box's button off
    // it: it is shortened in the middle until it fits beside the box's title, icon and buttons,
    // and shown whole, to read and copy, in the box's details.
    const QRect area =
        (box.parentWidget() ? box.parentWidget() : &box)->screen()->availableGeometry();
    const int room = area.height() - 160;
    constexpr qsizetype Longest = 2000; // never laid out whole: a text of megabytes takes seconds
    QString shown = message.size() > Longest || message.count(QLatin1Char('\n')) > 40
                        ? Shortened(message, Longest)
                        : message;
    const QFontMetrics metrics(box.font());
    const int wrap = WrapWidth(area.width());
    shown = Breakable(shown, metrics, wrap);
    for (qsizetype keep = Longest; keep > 40 && TextHeight(shown, box.font(), area.width()) > room;
         keep /= 2)
        shown = Breakable(Shortened(message, keep), metrics, wrap);
    box.setText(shown);
    if (shown != message)
        box.setDetailedText(message);
    box.exec();
}

void Application::ReportFailure(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const EPlatformError &e) {
        ShowFailure(e.text());
    } catch (const std::exception &e) {
        ShowFailure(QString::fromLocal8Bit(e.what()));
    }
}

void Application::PlaceOnScreen(QWidget &window, QRect frame)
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

int Application::ExecModal(QDialog &dialog)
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
        QTimer::singleShot(0, &dialog, [&dialog, size] { dialog.resize(size); });
    }
    AskForNoBoxes(dialog);
    Application *app = App();
    app->ModalWindows.append(&dialog);
    const int result = dialog.exec();
    app->ModalWindows.removeLast();
    if (app->PendingFailure)
        std::rethrow_exception(std::exchange(app->PendingFailure, nullptr));
    return result;
}

Application::Press Application::PressOf(QWindow *window, const QKeyEvent &event)
{
    return {window, event.key(), event.modifiers(), event.isAutoRepeat(), event.timestamp()};
}

// The hook stays out of the loops that belong to the system in the original design: an open menu
// or the menu bar's keyboard navigation, message boxes and the file dialog. The menu bar has the
// focus only while it navigates, provided its window can take the focus back.
bool Application::HookIsIdle()
{
    if (activePopupWidget() || qobject_cast<QMenuBar *>(focusWidget()))
        return true;
    QWidget *modal = activeModalWidget();
    return qobject_cast<QMessageBox *>(modal) || qobject_cast<QFileDialog *>(modal);
}

void Application::WatchKeys(QWindow *window, QEvent *event)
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
        if (HookIsIdle() || keyEvent.modifiers().testFlag(Qt::AltModifier))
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
