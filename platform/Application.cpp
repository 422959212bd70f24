#include "Application.h"

#include "FailureReport.h"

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
    // Every handler of ours reports its own failures (Guarded). One that still gets here has been
    // thrown through Qt's code, which is not built to be unwound; it is reported all the same, and
    // the log says that a handler lacks its guard.
    try {
        if (receiver->isWindowType())
            Hook.Watch(static_cast<QWindow *>(receiver), event);
        return QApplication::notify(receiver, event);
    } catch (...) {
        qWarning("A failure reached the application object past its handler");
        ReportFailure(std::current_exception());
        return true;
    }
}
