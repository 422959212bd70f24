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

TForm1::TForm1(QWidget *parent, GameSession::Clock clock)
    : QMainWindow(parent), Game(*this, std::move(clock)), ui(std::make_unique<Ui::TForm1>())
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

void TForm1::ShowTiles(const std::array<quint8, 17> &board, const std::array<QImage, 17> &pictures)
{
    for (int c = 1; c <= 16; ++c)
        ShowTile(c, board[c], pictures[c]);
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
    ShowCells(Board());
}

void TForm1::ShowCells(const std::array<quint8, 17> &board)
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

void TForm1::ShowSlide(int from, int to, int tile)
{
    const QImage blank = ReadTile(TileFile(16));
    const QImage picture = ReadTile(TileFile(tile));
    ShowTile(from, 16, blank);
    ShowTile(to, tile, picture);
}

void TForm1::Moved()
{
    PlaySound();
}

void TForm1::N2Click()
{
    Game.Stop();
    // Replaces whatever the end of the last game left loaded.
    LoadSound(QStringLiteral("shh.wav"));
    std::mt19937 random(std::chrono::high_resolution_clock::now().time_since_epoch().count());
    Game.Shuffle(random);
    ui->Image17->hide();
    for (int c = 1; c <= 16; ++c)
        Cell(c)->show();
    Game.Start();
    // A running clock keeps its rhythm.
    if (!Timer1.isActive())
        Timer1.start();
}

void TForm1::ApplicationEvents1Message(int key)
{
    Game.Key(key);
}

// Image1Click ... Image16Click.
void TForm1::ImageClick(int c)
{
    Game.Click(c);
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
    return "Время игры: " + TimeText(ElapsedTime()) +
           "  Количество ходов: " + QString::number(MoveCount());
}

void TForm1::Timer1Timer()
{
    Game.Tick();
    StatusPanel->setText(StatusLine());
}

void TForm1::GameWon(GameResult result)
{
    for (int c = 1; c <= 16; ++c)
        Cell(c)->hide();
    Timer1.stop();
    // Read when first needed: it is no part of the start.
    if (ui->Image17->picture().isNull())
        ui->Image17->setPicture(QImage(QStringLiteral(":/gameover.jpg")));
    ui->Image17->show();
    // The final line shows the true time of the solving move, not that of the last tick.
    StatusPanel->setText(StatusLine());
    LoadSound(QStringLiteral("truba.wav"));
    PlaySound();
    AddName(result.MoveCount);
}

// The count comes as a value: nothing that happens while the name is asked or the save waits
// can change the result stored.
void TForm1::AddName(qint32 count)
{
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
