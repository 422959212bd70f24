#include "tests/StartFolder.h"

#include "game/MainForm.h"
#include "tests/TestFiles.h"

#include <QDir>
#include <QTest>

StartFolder::StartFolder() : OldCurrent(QDir::currentPath())
{
    if (!Start.isValid() || !Config.isValid()) {
        SetUpFailed(QStringLiteral("no temporary folder: %1").arg(Start.errorString()));
        return;
    }
    qputenv("XDG_CONFIG_HOME", Config.path().toUtf8());
    if (!QDir(Start.path()).mkdir(QStringLiteral("skin"))) {
        SetUpFailed(QStringLiteral("cannot make %1/skin").arg(Start.path()));
        return;
    }
    for (int n = 1; n <= 16; ++n) {
        if (!WriteTile(Start.path() + "/skin", n, TileColour(n)))
            return;
    }
    if (!CopySounds(Start.path()))
        return;
    if (!QDir::setCurrent(Start.path())) {
        SetUpFailed(QStringLiteral("cannot enter %1").arg(Start.path()));
        return;
    }
    Ready = true;
}

StartFolder::~StartFolder()
{
    // The window must go first, while the start directory is still current and both temporary
    // folders exist.
    Game.reset();
    QDir::setCurrent(OldCurrent);
}

QString StartFolder::hivePath() const
{
    return Config.path() + "/sdvigunki/registry.reg";
}

bool StartFolder::ShowGame(GameSession::Clock clock)
{
    if (!Ready)
        return SetUpFailed(QStringLiteral("the start folder is not ready"));
    Game = std::make_unique<TForm1>(nullptr, std::move(clock));
    Game->TablesFile = QStringLiteral(BUILT_TABLES);
    Game->show();
    if (!QTest::qWaitForWindowActive(Game.get()))
        return SetUpFailed(QStringLiteral("the main window never became active"));
    return true;
}
