#pragma once

#include "game/GameSession.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <memory>

class TForm1;

// The fixture of most tests: a start directory with the test skin in skin/, the built sounds in
// sound/ and a settings folder of its own (XDG_CONFIG_HOME); the current directory is the start
// directory while it lives. ShowGame starts the main window in it, game() gives it. A test
// checks ready() before it uses the folder, or ShowGame(), which checks it too:
//
//     StartFolder start;
//     QVERIFY(start.ShowGame());
//     TForm1 &form = start.game();
class StartFolder
{
public:
    StartFolder();
    ~StartFolder();
    // False when the folders could not be made, filled or entered.
    [[nodiscard]] bool ready() const { return Ready; }
    QString path() const { return Start.path(); }
    // The settings file of this folder's runs.
    QString hivePath() const;

    // Makes the main window as a player finds it after start-up here, with the tables of
    // shortest solutions the build made: shown and active. False
    // when it never became active or the folder is not ready. It is closed when the folder goes.
    // Its game reads the time from clock.
    [[nodiscard]] bool ShowGame(GameSession::Clock clock = GameSession::SteadyClock());
    TForm1 &game() const { return *Game; }

private:
    QTemporaryDir Start;
    QTemporaryDir Config;
    QString OldCurrent;
    bool Ready = false;
    std::unique_ptr<TForm1> Game;
};
