#include "game/MainForm.h"

#include "game/MovesText.h"
#include "game/PlayerFolder.h"
#include "game/StoredFolders.h"
#include "help/PravilaFM.h"
#include "help/ProgramInfFM.h"
#include "platform/Application.h"
#include "platform/FailureReport.h"
#include "platform/ModalWindows.h"
#include "platform/PlatformError.h"
#include "skins/CreateSkin.h"
#include "skins/NewSkinFM.h"
#include "skins/PictureControl.h"
#include "skins/TileCache.h"
#include "store/F5.h"
#include "store/FEnterName6.h"
#include "store/RecordTable.h"
#include "store/Settings.h"
#include "ui_MainForm.h"

#include <QCoreApplication>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QScopeGuard>
#include <QScreen>
#include <chrono>
#include <functional>
#include <optional>
#include <random>
#include <utility>

TForm1::TForm1(QWidget *parent, GameSession::Clock clock)
    : QMainWindow(parent),
      Game(
          *this, [](qint32 count) { return Settings().RecordPlace(count); }, std::move(clock)),
      ui(std::make_unique<Ui::TForm1>())
{
    ui->setupUi(this);
    // The window manager gets the sizes it shows; decoding the large picture for them would
    // only slow the start.
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128})
        icon.addFile(QStringLiteral(":/icon-%1.png").arg(size), QSize(size, size));
    setWindowIcon(icon);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // The window holds no control that takes the focus; taking it itself gives the menu bar a
    // place to hand the keys back to when its keyboard navigation ends.
    setFocusPolicy(Qt::StrongFocus);

    CellPictures = {nullptr,     ui->Image1,  ui->Image2,  ui->Image3,  ui->Image4,  ui->Image5,
                    ui->Image6,  ui->Image7,  ui->Image8,  ui->Image9,  ui->Image10, ui->Image11,
                    ui->Image12, ui->Image13, ui->Image14, ui->Image15, ui->Image16};

    // Over the cells, under the win picture, which comes when the solving move's tile arrives.
    Glide = new TileSlide(ui->CentralWidget);
    Glide->stackUnder(ui->Image17);
    connect(Glide, &TileSlide::finished, this, Guarded([this] {
                if (std::exchange(WinAfterSlide, false))
                    ShowWinPicture();
            }));

    StatusPanel = new QLabel(ui->StatusBar1);
    StatusPanel->setObjectName(QStringLiteral("StatusPanel"));
    StatusPanel->setMinimumWidth(50);
    ui->StatusBar1->addWidget(StatusPanel, 1);
    ui->StatusBar1->setFixedHeight(22);

    Timer1.setParent(this);
    Timer1.setObjectName(QStringLiteral("Timer1"));
    Timer1.setInterval(1000);
    Timer1.setTimerType(Qt::PreciseTimer); // a coarse timer may tick early and show a second twice
    const std::pair<QAction *, void (TForm1::*)()> commands[] = {
        {ui->N2, &TForm1::N2Click},   {ui->N3, &TForm1::N3Click},   {ui->N5, &TForm1::N5Click},
        {ui->N6, &TForm1::N6Click},   {ui->N7, &TForm1::N7Click},   {ui->N9, &TForm1::N9Click},
        {ui->N10, &TForm1::N10Click}, {ui->N11, &TForm1::N11Click}, {ui->N12, &TForm1::N12Click},
        {ui->N13, &TForm1::N13Click}, {ui->N14, &TForm1::N14Click},
    };
    // A command never waits for a slide: the tile is put where it goes first. It stops the
    // solve, as any key or click of the player does.
    for (const auto &[action, command] : commands) {
        connect(action, &QAction::triggered, this, WindowCommand(this, [this, command] {
                    Glide->Finish();
                    StopSolving();
                    (this->*command)();
                }));
    }
    connect(&Timer1, &QTimer::timeout, this, Guarded([this] { Timer1Timer(); }));
    // A failed move belongs to no window: it stops the modal window that is open, if any.
    const auto keyDown = [this](int key) { ApplicationEvents1Message(key); };
    connect(&Application::Keys(), &KeyHook::KeyDown, this, Guarded(keyDown, RaiseFromModalWindow));
    for (int c = 1; c <= 16; ++c)
        connect(Cell(c), &PictureControl::clicked, this,
                WindowCommand(this, [this, c] { ImageClick(c); }));

    // Installed, the tables are in the data folder; run from the build, beside the program.
    const QString data = InstalledDataFolder(QStringLiteral("/proc/self/exe"));
    TablesFile =
        (data.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/data") : data) +
        QStringLiteral("/solver/patterns.bin");
    HintSearch = std::make_unique<SolutionSearch>(Tables);
    connect(HintSearch.get(), &SolutionSearch::found, this,
            Guarded([this](const std::vector<int> &tiles) { SolutionFound(tiles); }));
    StartLengthSearch = std::make_unique<SolutionSearch>(Tables);
    connect(StartLengthSearch.get(), &SolutionSearch::found, this,
            Guarded([this](const std::vector<int> &tiles) {
                StartLength = int(tiles.size());
                if (WonCount >= 0 && !WinLengthTimer.isActive())
                    ShowShortestLength();
            }));
    // Tables that cannot be read fail the hint or the solve that needed them, and the game goes
    // on; the length of a game's start is then not told.
    connect(HintSearch.get(), &SolutionSearch::failed, this, Guarded([this](const QString &text) {
                EndSearchMessage();
                ShowFailure(text);
            }));
    SolveTimer.setParent(this);
    SolveTimer.setInterval(300);
    connect(&SolveTimer, &QTimer::timeout, this, Guarded([this] { SolveStep(); }));
    SearchingTimer.setParent(this);
    SearchingTimer.setSingleShot(true);
    SearchingTimer.setInterval(300);
    connect(&SearchingTimer, &QTimer::timeout, this, Guarded([this] {
        if (HintSearch->Searching()) {
            ShowMessage(tr("Поиск решения…"), 0);
            SearchSaid = true;
        }
    }));
    MessageTimer.setParent(this);
    MessageTimer.setSingleShot(true);
    connect(&MessageTimer, &QTimer::timeout, this, Guarded([this] {
        MessageKept = false;
        StatusPanel->setText(StatusLine());
    }));
    WinLengthTimer.setParent(this);
    WinLengthTimer.setSingleShot(true);
    WinLengthTimer.setInterval(3000);
    connect(&WinLengthTimer, &QTimer::timeout, this, Guarded([this] { ShowShortestLength(); }));
    // A frame around the hint's tile, over the cells and the gliding tile; clicks go through.
    Highlight = new QFrame(ui->CentralWidget);
    Highlight->setObjectName(QStringLiteral("Highlight"));
    Highlight->setStyleSheet(QStringLiteral("#Highlight { border: 4px solid #ffd200; }"));
    Highlight->setAttribute(Qt::WA_TransparentForMouseEvents);
    Highlight->stackUnder(ui->Image17);
    Highlight->hide();
    HighlightTimer.setParent(this);
    HighlightTimer.setSingleShot(true);
    HighlightTimer.setInterval(1200);
    connect(&HighlightTimer, &QTimer::timeout, Highlight, &QWidget::hide);

    // A fixed client area of 281 x 302 below the menu bar: the grid, then the status bar.
    ui->CentralWidget->setFixedSize(281, 280);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();
    // Centred on the screen, but never with its menu bar off it.
    PlaceOnScreen(*this,
                  rect().translated(screen()->availableGeometry().center() - rect().center()));

    // As the toolkit does for a window's creation handler, a failure is reported and the window
    // is still created and shown.
    Guarded([this] { FormCreate(); })();
}

TForm1::~TForm1() = default;

void TForm1::FormCreate()
{
    StartProgramm();
}

void TForm1::StartProgramm()
{
    StartDir = QDir::currentPath();
    SoundOff = 0;

    // Defaults made from an unknown folder would point at the root for good.
    if (StartDir.isEmpty())
        throw EPlatformError(QStringLiteral("Cannot determine the current folder"));
    try {
        Settings settings;
        settings.Seed(StartDir);
        SoundDir = settings.SoundFolder();
        SkinPath = settings.SkinFolder();
        OfferOwnFolders(settings, StartDir, SoundDir, SkinPath);
    } catch (const std::exception &) {
        // Settings that cannot be read or saved, for whatever reason (out of memory too), are
        // reported once, and this run goes on with the folders of a fresh start, stored
        // nowhere, so that the game can still be played.
        ReportFailure(std::current_exception());
        SoundDir = DefaultInstDir(StartDir) + "sound/";
        SkinPath = DefaultSkinPath(StartDir);
    }

    LoadSound(QStringLiteral("shh.wav"));
    for (int c = 1; c <= 16; ++c)
        ShowTile(c, c, ReadTile(TileFile(c)));
}

void TForm1::N3Click()
{
    close();
}

void TForm1::N7Click()
{
    TForm4 Form4(this);
    Form4.Label2()->hide();
    ExecModal(Form4);
    if (const std::optional<QString> &chosen = Form4.ChosenFolder()) {
        SkinPath = *chosen;
        ShowBoard();
    }
}

void TForm1::N12Click()
{
    (new TCreatSkin(this, StartDir))->show();
}

void TForm1::N5Click()
{
    TForm2 Form2(this);
    ExecModal(Form2);
}

void TForm1::N6Click()
{
    TForm3 Form3(this);
    ExecModal(Form3);
}

void TForm1::N11Click()
{
    // A key that cannot be deleted (a folder that may not be written, a full disk, a file that
    // cannot be read) ends the handler with its failure: the player is told and the game goes on.
    Settings().Clear();
    close();
}

std::array<QImage, 17> TForm1::ReadTiles(const Cells &board) const
{
    std::array<QImage, 17> pictures;
    for (int c = 1; c <= 16; ++c)
        pictures[c] = ReadTile(TileFile(board[c]));
    return pictures;
}

void TForm1::ShowTiles(const Cells &board, const std::array<QImage, 17> &pictures)
{
    for (int c = 1; c <= 16; ++c)
        ShowTile(c, board[c], pictures[c]);
}

// A screen reader names each cell by the tile it shows.
void TForm1::ShowTile(int c, int n, const QImage &picture)
{
    Cell(c)->setPicture(picture);
    Cell(c)->setAccessibleName(n == 16 ? tr("Пустая клетка") : tr("Фишка %1").arg(n));
}

void TForm1::ShowBoard()
{
    Glide->Finish();
    ShowCells(Board());
}

void TForm1::ShowCells(const Cells &board)
{
    ShowTiles(board, ReadTiles(board));
}

void TForm1::ShowPosition(const BoardModel &position)
{
    Game.Show(position);
}

void TForm1::MoveDown()
{
    Game.MakeMove(Move::Down);
}

void TForm1::MoveUp()
{
    Game.MakeMove(Move::Up);
}

void TForm1::MoveRight()
{
    Game.MakeMove(Move::Right);
}

void TForm1::MoveLeft()
{
    Game.MakeMove(Move::Left);
}

// The cells and their names show the position after the change at once; a move's tile glides
// over them.
void TForm1::Show(const GameChange &change)
{
    Glide->Finish();
    // Any change but the solve's own move makes the hint's search and tile out of date.
    if (!PlayingSolution) {
        StopSolving();
        HintSearch->Cancel();
        EndSearchMessage();
    }
    Highlight->hide();
    switch (change.What) {
    case GameChange::Shown:
        ShowCells(change.After.Board);
        break;
    case GameChange::NewGame:
        // Replaces whatever the end of the last game left loaded.
        LoadSound(QStringLiteral("shh.wav"));
        ShowCells(change.After.Board);
        ui->Image17->hide();
        for (int c = 1; c <= 16; ++c)
            Cell(c)->show();
        // A running clock keeps its rhythm.
        if (!Timer1.isActive())
            Timer1.start();
        MessageTimer.stop();
        MessageKept = false;
        WinLengthTimer.stop();
        WonCount = -1;
        StartLength = -1;
        StartLengthSearch->Start(change.After.Board, TablesFile);
        break;
    case GameChange::Moved:
    case GameChange::Solved: {
        const int tile = change.Before.Board[change.From];
        const QImage blank = ReadTile(TileFile(16));
        const QImage picture = ReadTile(TileFile(tile));
        ShowTile(change.From, 16, blank);
        ShowTile(change.To, tile, picture);
        Glide->Start(Cell(change.From)->geometry(), Cell(change.To)->geometry(), picture, blank);
        break;
    }
    }
}

void TForm1::Play(Cue cue, const GameChange &change)
{
    switch (cue) {
    case Cue::MoveSound:
        PlaySound();
        break;
    case Cue::Fanfare:
        Timer1.stop();
        // The final line shows the true time of the solving move, not that of the last tick.
        StatusPanel->setText(StatusLine());
        if (Glide->Running())
            WinAfterSlide = true;
        else
            ShowWinPicture();
        MessageTimer.stop();
        MessageKept = false;
        WonCount = change.Result.MoveCount;
        WinLengthTimer.start();
        LoadSound(QStringLiteral("truba.wav"));
        PlaySound();
        break;
    case Cue::Record:
        AddName(change.Result.MoveCount);
        break;
    }
}

void TForm1::N2Click()
{
    std::mt19937 random(std::chrono::high_resolution_clock::now().time_since_epoch().count());
    Game.NewGame(random);
}

void TForm1::ApplicationEvents1Message(int key)
{
    StopSolving();
    Game.Key(key);
}

// Image1Click ... Image16Click.
void TForm1::ImageClick(int c)
{
    Glide->Finish();
    StopSolving();
    Game.Click(c);
}

void TForm1::mousePressEvent(QMouseEvent *event)
{
    Guarded([this] { StopSolving(); })();
    QMainWindow::mousePressEvent(event);
}

void TForm1::N13Click()
{
    AskForSolution(false);
}

void TForm1::N14Click()
{
    AskForSolution(true);
}

// Only a running game is helped; the search for it runs on, the window answering, until it
// answers or a change of the board cancels it.
void TForm1::AskForSolution(bool solve)
{
    if (!Game.Running())
        return;
    SolveAsked = solve;
    Highlight->hide();
    HintSearch->Start(Board(), TablesFile);
    SearchingTimer.start();
}

void TForm1::SolutionFound(const std::vector<int> &tiles)
{
    EndSearchMessage();
    if (tiles.empty() || !Game.Running())
        return;
    const bool first = Game.MarkHelped();
    const QString distance = MovesText(int(tiles.size()));
    if (SolveAsked) {
        ShowMessage(first ? tr("Без рекорда. Решение: %1").arg(distance)
                          : tr("Решение: %1").arg(distance),
                    4000);
        SolutionLeft = tiles;
        SolveTimer.start();
        return;
    }
    const int tile = tiles.front();
    ShowMessage(first ? tr("Без рекорда. Фишка %1, ещё %2").arg(tile).arg(distance)
                      : tr("Подсказка: фишка %1, ещё %2").arg(tile).arg(distance),
                4000);
    Highlight->setGeometry(Cell(Game.Position().CellOf(tile))->geometry());
    Highlight->raise();
    Highlight->stackUnder(ui->Image17);
    Highlight->show();
    HighlightTimer.start();
}

// Each move of the solve is the click on its tile: counted, sounded and slid as the player's.
void TForm1::SolveStep()
{
    if (SolutionLeft.empty()) {
        SolveTimer.stop();
        return;
    }
    const int tile = SolutionLeft.front();
    SolutionLeft.erase(SolutionLeft.begin());
    if (SolutionLeft.empty())
        SolveTimer.stop();
    PlayingSolution = true;
    const auto done = qScopeGuard([this] { PlayingSolution = false; });
    Glide->Finish();
    Game.Click(Game.Position().CellOf(tile));
}

void TForm1::StopSolving()
{
    SolveTimer.stop();
    SolutionLeft.clear();
    if (SolveAsked && HintSearch->Searching()) {
        HintSearch->Cancel();
        EndSearchMessage();
    }
}

void TForm1::EndSearchMessage()
{
    SearchingTimer.stop();
    if (std::exchange(SearchSaid, false)) {
        MessageKept = false;
        StatusPanel->setText(StatusLine());
    }
}

int TForm1::HighlightedCell() const
{
    if (!Highlight->isVisible())
        return 0;
    for (int c = 1; c <= 16; ++c) {
        if (Highlight->geometry() == Cell(c)->geometry())
            return c;
    }
    return 0;
}

void TForm1::ShowMessage(const QString &text, int milliseconds)
{
    StatusPanel->setText(text);
    MessageKept = true;
    SearchSaid = false;
    if (milliseconds > 0)
        MessageTimer.start(milliseconds);
    else
        MessageTimer.stop();
}

void TForm1::ShowShortestLength()
{
    if (WonCount < 0 || StartLength < 0)
        return;
    ShowMessage(tr("Ходов: %1, кратчайшее решение: %2").arg(WonCount).arg(MovesText(StartLength)),
                0);
}

QString TForm1::TimeText(qint64 milliseconds)
{
    const qint64 seconds = milliseconds / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString TForm1::StatusLine() const
{
    return tr("Время игры: ") + TimeText(ElapsedTime()) + tr("  Количество ходов: ") +
           QString::number(MoveCount());
}

void TForm1::Timer1Timer()
{
    Game.Tick();
    // A message keeps the line for its few seconds.
    if (!MessageKept)
        StatusPanel->setText(StatusLine());
}

void TForm1::ShowWinPicture()
{
    for (int c = 1; c <= 16; ++c)
        Cell(c)->hide();
    // Read when first needed: it is no part of the start.
    if (ui->Image17->picture().isNull())
        ui->Image17->setPicture(QImage(QStringLiteral(":/gameover.jpg")));
    ui->Image17->show();
}

// The count comes as a value: nothing that happens while the name is asked or the save waits
// can change the result stored.
void TForm1::AddName(qint32 count)
{
    LoadSound(QStringLiteral("finish.wav"));
    PlaySound();
    TForm6 Form6(this);
    ExecModal(Form6);
    if (const std::optional<QString> &name = Form6.EnteredName())
        PlayerName = *name;
    const Record result{PlayerName, count};

    // Another copy of the game may have changed the table while the name was asked: the entry
    // is placed in the table as it is now, in one change, or not at all.
    RetryWhileInUse([&] { Settings().EnterRecord(result); }, tr("Рекорд не сохранен"));
}

void TForm1::N10Click()
{
    TForm5 Form5(this);
    ExecModal(Form5);
}

void TForm1::LoadSound(const QString &name)
{
    MediaPlayer1.FileName = SoundDir + name;
    MediaPlayer1.Open();
}

void TForm1::PlaySound()
{
    if (SoundOff == 0)
        MediaPlayer1.Play();
}

// Sound is on at every start; the choice is not stored.
void TForm1::N9Click()
{
    if (SoundOff == 1) {
        ui->N9->setText(tr("Выключить звук"));
        SoundOff = 0;
    } else {
        ui->N9->setText(tr("Включить звук"));
        SoundOff = 1;
    }
}
