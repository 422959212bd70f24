#pragma once

#include "platform/KeyHook.h"

#include <QApplication>
#include <QTranslator>

// The application object: the program's language (its translation, Qt's own texts in Russian),
// the key hook fed every event a window gets, and the last resort of the failure report in
// notify(), for a failure that escaped its handler.
class Application : public QApplication
{
    Q_OBJECT

public:
    Application(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // The key hook of the running application.
    static KeyHook &Keys();

private:
    KeyHook Hook;
    QTranslator QtTranslator; // Qt's own texts in Russian, under Russian
};
