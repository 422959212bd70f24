#include "platform/Application.h"

#include "platform/FailureReport.h"
#include "platform/Translation.h"

#include <QEvent>
#include <QLibraryInfo>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <utility>

namespace
{

// A window a hold of our commands disabled, and the control that had its focus.
struct HeldWindow {
    QPointer<QWidget> Window;
    QPointer<QWidget> Focus;
};
QList<HeldWindow> HeldWindows;

// While commands are held, the windows show it: disabled, they take no input and a screen
// reader's press on their controls is refused. Afterwards each gets back its focus.
void ShowHold(bool held)
{
    if (held) {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window->isVisible() && window->isEnabled()) {
                HeldWindows.append(HeldWindow{window, window->focusWidget()});
                window->setEnabled(false);
            }
        }
        return;
    }
    for (const HeldWindow &held : std::exchange(HeldWindows, {})) {
        if (held.Window)
            held.Window->setEnabled(true);
        if (held.Focus)
            held.Focus->setFocus();
    }
}

} // namespace

Application::Application(int &argc, char **argv) : QApplication(argc, argv)
{
    // Qt's own dialogs and buttons speak the program's language: English is their source, and
    // Russian comes from Qt's translation (without it they stay in English).
    if (ProgramLanguage() == Language::English)
        installTranslator(&ProgramTranslation());
    else if (QtTranslator.load(QStringLiteral("qtbase_ru"),
                               QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(&QtTranslator);
    CommandHold::Changed = ShowHold;
}

KeyHook &Application::Keys()
{
    return static_cast<Application *>(QCoreApplication::instance())->Hook;
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    // Every handler of ours reports its own failures (Guarded). One that still gets here has been
    // thrown through Qt's code, which is not built to be unwound; it is reported all the same, and
    // the log says that a handler lacks its guard.
    try {
        if (receiver->isWindowType())
            Hook.Watch(static_cast<QWindow *>(receiver), event);
        // The close box waits too: closing the game inside a save would end it half-done.
        if (event->type() == QEvent::Close && CommandHold::Held()) {
            event->ignore();
            return true;
        }
        return QApplication::notify(receiver, event);
    } catch (...) {
        qWarning("A failure reached the application object past its handler");
        ReportFailure(std::current_exception());
        return true;
    }
}
