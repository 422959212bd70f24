#include "MainForm.h"

#include "Application.h"
#include "CreateSkin.h"
#include "F5.h"
#include "FEnterName6.h"
#include "FailureReport.h"
#include "ModalWindows.h"
#include "NewSkinFM.h"
#include "PictureControl.h"
#include "PlatformError.h"
#include "PravilaFM.h"
#include "ProgramInfFM.h"
#include "RecordTable.h"
#include "Settings.h"
#include "TileCache.h"
#include "ui_MainForm.h"

#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <chrono>
#include <functional>
#include <optional>
#include <random>

TForm1::TForm1(QWidget *parent) : QMainWindow(parent), ui(std::make_unique<Ui::TForm1>())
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

    Cells = {nullptr,     ui->Image1,  ui->Image2,  ui->Image3,  ui->Image4,  ui->Image5,
             ui->Image6,  ui->Image7,  ui->Image8,  ui->Image9,  ui->Image10, ui->Image11,
             ui->Image12, ui->Image13, ui->Image14, ui->Image15, ui->Image16};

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
    };
    for (const auto &[action, command] : commands)
        connect(action, &QAction::triggered, this, Guarded(std::bind_front(command, this)));
    connect(&Timer1, &QTimer::timeout, this, Guarded([this] { Timer1Timer(); }));
    // A failed move belongs to no window: it stops the modal window that is open, if any.
    const auto keyDown = [this](int key) { ApplicationEvents1Message(key); };
    connect(&Application::Keys(), &KeyHook::KeyDown, this, Guarded(keyDown, RaiseFromModalWindow));
    for (int c = 1; c <= 16; ++c)
        connect(Cell(c), &PictureControl::clicked, this, Guarded([this, c] { ImageClick(c); }));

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
    Model.Reset();

    // Defaults made from an unknown folder would point at the root for good.
    if (StartDir.isEmpty())
        throw EPlatformError(QStringLiteral("Cannot determine the current folder"));
    try {
        Settings settings;
        settings.Seed(StartDir);
        SoundDir = settings.SoundFolder();
        SkinPath = settings.SkinFolder();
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
    GameActive = 0;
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

std::array<QImage, 17> TForm1::ReadTiles(const std::array<quint8, 17> &board) const
{
    std::array<QImage, 17> pictures;
    for (int c = 1; c <= 16; ++c)
        pictures[c] = ReadTile(TileFile(board[c]));
    return pictures;
}

void TForm1::ShowTiles(const std::array<QImage, 17> &pictures)
{
    for (int c = 1; c <= 16; ++c)
        ShowTile(c, Model.Board[c], pictures[c]);
}

// A screen reader names each cell by the tile it shows.
void TForm1::ShowTile(int c, int n, const QImage &picture)
{
    Cell(c)->setPicture(picture);
    Cell(c)->setAccessibleName(n == 16 ? QStringLiteral("Пустая клетка")
                                       : QStringLiteral("Фишка %1").arg(n));
}

void TForm1::ShowBoard()
{
    ShowTiles(ReadTiles(Model.Board));
}

void TForm1::ShowPosition(const BoardModel &position)
{
    const std::array<QImage, 17> pictures = ReadTiles(position.Board);
    Model = position;
    ShowTiles(pictures);
}

void TForm1::MoveDown()
{
    MakeMove(Move::Down);
}

void TForm1::MoveUp()
{
    MakeMove(Move::Up);
}

void TForm1::MoveRight()
{
    MakeMove(Move::Right);
}

void TForm1::MoveLeft()
{
    MakeMove(Move::Left);
}

// An impossible move does nothing at all.
void TForm1::MakeMove(Move move)
{
    const int n = Model.SourceCell(move);
    if (n == 0)
        return;
    const QImage blank = ReadTile(TileFile(16));
    const QImage tile = ReadTile(TileFile(Model.Board[n]));
    ShowTile(n, 16, blank);
    ShowTile(Model.EmptyCell, Model.Board[n], tile);
    Model.Commit(move);
    PlaySound();
    if (GameActive == 1)
        EndOfGame();
}

void TForm1::N2Click()
{
    GameActive = 0;
    // Replaces whatever the end of the last game left loaded.
    LoadSound(QStringLiteral("shh.wav"));
    // The solved board's pictures are all read before the board is reset, so a tile that cannot
    // be read leaves the board and its cells as they were.
    const std::array<QImage, 17> solved = ReadTiles(BoardModel().Board);
    Model.Reset();
    ShowTiles(solved);

    std::mt19937 random(std::chrono::high_resolution_clock::now().time_since_epoch().count());
    for (Move move : BoardModel::DrawShuffle(random))
        MakeMove(move);

    Model.MoveCount = 0;
    ui->Image17->hide();
    for (int c = 1; c <= 16; ++c)
        Cell(c)->show();
    GameActive = 1;
    StartTime.start();
    // A running clock keeps its rhythm.
    if (!Timer1.isActive())
        Timer1.start();
}

void TForm1::ApplicationEvents1Message(int key)
{
    static const std::pair<int, Move> arrows[] = {
        {Qt::Key_Left, Move::Left},
        {Qt::Key_Up, Move::Up},
        {Qt::Key_Right, Move::Right},
        {Qt::Key_Down, Move::Down},
    };
    if (GameActive == 0)
        return;
    for (const auto &[arrow, move] : arrows) {
        if (key == arrow)
            MakeMove(move);
    }
}

// Image1Click ... Image16Click.
void TForm1::ImageClick(int c)
{
    if (GameActive != 1)
        return;
    // EmptyCell is read afresh for each entry, as a move may have run a whole end of game.
    for (const BoardModel::ClickEntry &entry : BoardModel::ClickEntries(c)) {
        if (Model.EmptyCell == entry.BlankCell)
            MakeMove(entry.Call);
    }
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
    return "Время игры: " + TimeText(ElapsedTime) +
           "  Количество ходов: " + QString::number(Model.MoveCount);
}

void TForm1::Timer1Timer()
{
    ElapsedTime = StartTime.elapsed();
    StatusPanel->setText(StatusLine());
}

void TForm1::EndOfGame()
{
    if (!Model.IsSolved())
        return;
    // The game is over once solved: no further input moves the hidden tiles or records the game
    // again.
    GameActive = 0;
    for (int c = 1; c <= 16; ++c)
        Cell(c)->hide();
    Timer1.stop();
    // Read when first needed: it is no part of the start.
    if (ui->Image17->picture().isNull())
        ui->Image17->setPicture(QImage(QStringLiteral(":/gameover.jpg")));
    ui->Image17->show();
    // The final line shows the true time of the solving move, not that of the last tick.
    ElapsedTime = StartTime.elapsed();
    StatusPanel->setText(StatusLine());
    LoadSound(QStringLiteral("truba.wav"));
    PlaySound();
    AddName();
}

void TForm1::AddName()
{
    // The won game's count, taken now: nothing that happens while the name is asked or the save
    // waits can change the result stored.
    const qint32 count = Model.MoveCount;
    Settings settings;
    if (settings.RecordPlace(count) == 0)
        return;

    LoadSound(QStringLiteral("finish.wav"));
    PlaySound();
    TForm6 Form6(this);
    ExecModal(Form6);
    if (const std::optional<QString> &name = Form6.EnteredName())
        PlayerName = *name;
    const Record result{PlayerName, count};

    // Another copy of the game may have changed the table while the name was asked: the entry
    // is placed in the table as it is now, in one change, or not at all.
    RetryWhileInUse([&] { settings.EnterRecord(result); }, QStringLiteral("Рекорд не сохранен"));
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
        ui->N9->setText(QStringLiteral("Выключить звук"));
        SoundOff = 0;
    } else {
        ui->N9->setText(QStringLiteral("Включить звук"));
        SoundOff = 1;
    }
}
