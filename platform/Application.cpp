#include "Application.h"

#include "FailureReport.h"
#include "ModalWindows.h"

#include <QLibraryInfo>
#include <QWindow>

Application::Application(int &argc, char **argv) : QApplication(argc, argv)
{
    // Qt's own dialogs and buttons speak the program's language; without the translation they
    // stay in English.
    if (QtTranslator.load(QStringLiteral("qtbase_ru"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(&QtTranslator);
}

KeyHook &Application::Keys()
{
    return static_cast<Application *>(QCoreApplication::instance())->Hook;
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    if (receiver->isWindowType()) {
        try {
            Hook.Watch(static_cast<QWindow *>(receiver), event);
        } catch (...) {
            // A key-hook failure does not belong to the modal window that is open: it leaves the
            // window's loop and stops the routine that opened the window.
            RaiseFromModalWindow(std::current_exception());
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
