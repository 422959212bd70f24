#include "MainForm.h"

#include "Application.h"
#include "CreateSkin.h"
#include "F5.h"
#include "FEnterName6.h"
#include "NewSkinFM.h"
#include "PictureControl.h"
#include "PravilaFM.h"
#include "ProgramInfFM.h"
#include "Registry.h"
#include "Settings.h"
#include "ui_MainForm.h"

#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <chrono>
#include <random>
#include <vector>

TForm1::TForm1(QWidget *parent) : QMainWindow(parent), ui(std::make_unique<Ui::TForm1>())
{
    ui->setupUi(this);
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
    connect(&Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    connect(static_cast<Application *>(QCoreApplication::instance()), &Application::KeyDown, this,
            &TForm1::ApplicationEvents1Message);
    for (int c = 1; c <= 16; ++c)
        connect(Cell(c), &PictureControl::clicked, this, [this, c] { ImageClick(c); });

    // A fixed client area of 281 x 302 below the menu bar: the grid, then the status bar.
    ui->CentralWidget->setFixedSize(281, 280);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();
    move(screen()->availableGeometry().center() - rect().center());

    // As the toolkit does for a window's creation handler, a failure is reported and the window
    // is still created and shown.
    try {
        FormCreate();
    } catch (...) {
        Application::ReportFailure(std::current_exception());
    }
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
    for (int c = 1; c <= 16; ++c)
        Board[c] = c;

    TRegistry Reg;
    Reg.OpenKey(SettingsKey, true);
    SeedSettings(Reg, StartDir);
    SoundDir = Reg.ReadString(QStringLiteral("InstDir")) + "sound/";
    SkinPath = Reg.ReadString(QStringLiteral("SkinPath"));
    Reg.CloseKey();

    LoadSound(QStringLiteral("shh.wav"));
    for (int c = 1; c <= 16; ++c)
        Cell(c)->LoadTile(TileFile(c));
    EmptyCell = 16;
    GameActive = 0;
}

void TForm1::N3Click()
{
    close();
}

void TForm1::N7Click()
{
    TForm4 Form4(this);
    connect(&Form4, &TForm4::SkinChosen, this, [this](const QString &skinPath) {
        SkinPath = skinPath;
        ShowBoard();
    });
    Form4.Label2()->hide();
    Application::ExecModal(Form4);
}

void TForm1::N12Click()
{
    (new TCreatSkin(this, StartDir))->show();
}

void TForm1::N5Click()
{
    TForm2 Form2(this);
    Application::ExecModal(Form2);
}

void TForm1::N6Click()
{
    TForm3 Form3(this);
    Application::ExecModal(Form3);
}

void TForm1::N11Click()
{
    TRegistry Reg;
    Reg.DeleteKey(SettingsKey);
    Reg.CloseKey();
    close();
}

void TForm1::ShowBoard()
{
    for (int c = 1; c <= 16; ++c)
        Cell(c)->LoadTile(TileFile(Board[c]));
}

// A move is named for the way the tile travels; the tile is the blank's neighbour on the other
// side. An impossible move does nothing at all.
void TForm1::MoveDown()
{
    if (EmptyCell > 4)
        SlideIntoBlank(EmptyCell - 4);
}

void TForm1::MoveUp()
{
    if (EmptyCell < 13)
        SlideIntoBlank(EmptyCell + 4);
}

void TForm1::MoveRight()
{
    if ((EmptyCell - 1) % 4 != 0)
        SlideIntoBlank(EmptyCell - 1);
}

void TForm1::MoveLeft()
{
    if (EmptyCell % 4 != 0)
        SlideIntoBlank(EmptyCell + 1);
}

void TForm1::SlideIntoBlank(int n)
{
    const int e = EmptyCell;
    // Both pictures are loaded before the model changes, so a failed load leaves the model intact.
    Cell(n)->LoadTile(SkinPath + "16.bmp");
    Cell(e)->LoadTile(TileFile(Board[n]));
    Board[e] = Board[n];
    EmptyCell = n;
    Board[EmptyCell] = 16;
    ++MoveCount;
    PlaySound();
    if (GameActive == 1)
        EndOfGame();
}

void TForm1::N2Click()
{
    GameActive = 0;
    // Replaces whatever the end of the last game left loaded.
    LoadSound(QStringLiteral("shh.wav"));
    for (int c = 1; c <= 16; ++c)
        Board[c] = c;
    EmptyCell = 16;
    ShowBoard();

    std::mt19937 random(std::chrono::high_resolution_clock::now().time_since_epoch().count());
    int attempts = std::uniform_int_distribution(150, 209)(random) + 20;
    for (; attempts > 0; --attempts) {
        switch (std::uniform_int_distribution(1, 4)(random)) {
        case 1:
            MoveLeft();
            break;
        case 2:
            MoveRight();
            break;
        case 3:
            MoveUp();
            break;
        case 4:
            MoveDown();
            break;
        }
    }

    MoveCount = 0;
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
    if (GameActive == 0)
        return;
    switch (key) {
    case Qt::Key_Left:
        MoveLeft();
        break;
    case Qt::Key_Up:
        MoveUp();
        break;
    case Qt::Key_Right:
        MoveRight();
        break;
    case Qt::Key_Down:
        MoveDown();
        break;
    }
}

void TForm1::ImageClick(int c)
{
    enum Move { Left, Up, Right, Down };
    struct Entry {
        int BlankCell;
        Move Call;
    };
    // For each clicked cell, its neighbours in the order they are tried, each with the move that
    // slides the clicked tile into the blank there.
    static const std::vector<Entry> entries[17] = {
        {},
        {{2, Right}, {5, Down}},
        {{1, Left}, {3, Right}, {6, Down}},
        {{2, Left}, {4, Right}, {7, Down}},
        {{3, Left}, {8, Down}},
        {{1, Up}, {6, Right}, {9, Down}},
        {{5, Left}, {2, Up}, {7, Right}, {10, Down}},
        {{6, Left}, {3, Up}, {8, Right}, {11, Down}},
        {{7, Left}, {4, Up}, {12, Down}},
        {{5, Up}, {10, Right}, {13, Down}},
        {{9, Left}, {6, Up}, {11, Right}, {14, Down}},
        {{10, Left}, {7, Up}, {12, Right}, {15, Down}},
        {{16, Down}, {8, Up}, {11, Left}},
        {{9, Up}, {14, Right}},
        {{13, Left}, {10, Up}, {15, Right}},
        {{14, Left}, {11, Up}, {16, Right}},
        {{15, Left}, {12, Up}},
    };
    if (GameActive != 1)
        return;
    // EmptyCell is read afresh for each entry: a move may run a whole end of game inside it.
    for (const Entry &entry : entries[c]) {
        if (EmptyCell != entry.BlankCell)
            continue;
        switch (entry.Call) {
        case Left:
            MoveLeft();
            break;
        case Up:
            MoveUp();
            break;
        case Right:
            MoveRight();
            break;
        case Down:
            MoveDown();
            break;
        }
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
           "  Количество ходов: " + QString::number(MoveCount);
}

void TForm1::Timer1Timer()
{
    ElapsedTime = StartTime.elapsed();
    StatusPanel->setText(StatusLine());
}

void TForm1::EndOfGame()
{
    for (int c = 1; c <= 16; ++c) {
        if (Board[c] != c)
            return;
    }
    // The game is over once solved: no further input moves the hidden tiles or records the game
    // again.
    GameActive = 0;
    for (int c = 1; c <= 16; ++c)
        Cell(c)->hide();
    Timer1.stop();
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
    const auto nameOf = [](int place) { return QStringLiteral("Pos%1Name").arg(place); };
    const auto countOf = [](int place) { return QStringLiteral("Pos%1Xod").arg(place); };

    TRegistry Reg;
    if (!Reg.OpenKey(SettingsKey, false))
        return;
    int place = 0;
    for (int n = 1; n <= 3 && place == 0; ++n) {
        if (Reg.ReadInteger(countOf(n)) >= MoveCount)
            place = n;
    }
    if (place == 0)
        return;

    LoadSound(QStringLiteral("finish.wav"));
    PlaySound();
    TForm6 Form6(this, PlayerName);
    Application::ExecModal(Form6);

    // The places from this one down move one place down and the last falls off. The lower ones
    // are written first, so an interruption can leave an entry twice but never lose one.
    for (int n = 3; n > place; --n) {
        Reg.WriteString(nameOf(n), Reg.ReadString(nameOf(n - 1)));
        Reg.WriteInteger(countOf(n), Reg.ReadInteger(countOf(n - 1)));
    }
    Reg.WriteString(nameOf(place), PlayerName);
    Reg.WriteInteger(countOf(place), MoveCount);
    Reg.CloseKey();
}

void TForm1::N10Click()
{
    TForm5 Form5(this);
    Application::ExecModal(Form5);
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
