#pragma once

#include "game/GameSession.h"
#include "game/TileSlide.h"
#include "skins/TileFile.h"
#include "solver/SolutionSearch.h"
#include "sound/MediaPlayer.h"

#include <QImage>
#include <QMainWindow>
#include <QTimer>
#include <array>
#include <memory>
#include <vector>

class PictureControl;
class QFrame;
class QLabel;
namespace Ui
{
class TForm1;
}

// The main window: the 4 x 4 grid of cell pictures, the hidden win picture, the status line and
// the menu. It shows the game session it holds for the whole run, change by change: it draws,
// plays and opens windows, and leaves every decision about the game to the session.
class TForm1 : public QMainWindow, private GameView
{
    Q_OBJECT

public:
    // Tests pass a clock of their own, so that a game's time needs no waiting.
    explicit TForm1(QWidget *parent = nullptr,
                    GameSession::Clock clock = GameSession::SteadyClock());
    ~TForm1() override;

    // The game it shows; tests drive it here.
    GameSession &Session() { return Game; }
    const Cells &Board() const { return Game.Position().Board; }
    int EmptyCell() const { return Game.Position().EmptyCell; }
    qint32 MoveCount() const { return Game.Position().MoveCount; }
    quint8 GameActive() const { return Game.Running() ? 1 : 0; }
    qint64 ElapsedTime() const { return Game.Elapsed(); } // milliseconds, as of the last tick
    quint8 SoundOff = 0;

    QString StartDir;
    QString SkinPath; // the current skin folder; tile n is TileFileName(SkinPath, n)
    QString SoundDir; // the sounds are read from here, each time one is loaded
    QString PlayerName;
    // The tables of shortest solutions, read at the first search: the installed ones, or those
    // the build made beside the program.
    QString TablesFile;

    // The picture control of cell c.
    PictureControl *Cell(int c) const { return CellPictures[c]; }
    // The tile gliding over the grid after a move.
    TileSlide &Slide() { return *Glide; }
    // The picture file of tile n in the current skin.
    QString TileFile(int n) const { return TileFileName(SkinPath, n); }
    // Shows the tile file of Board[c] in cell c for every cell. All sixteen are read before any
    // is shown, so a file that cannot be read leaves the cells as they were.
    void ShowBoard();
    // Puts position on the board, its move count too, and shows it; a picture that cannot be
    // read changes nothing, as in ShowBoard. Tests set up their boards with it.
    void ShowPosition(const BoardModel &position);

    void MoveDown();
    void MoveUp();
    void MoveRight();
    void MoveLeft();
    // Enters a won game of count moves, which takes a record place, into the record table
    // under the name the player gives.
    void AddName(qint32 count);

    MediaPlayer MediaPlayer1;

    // The status line: elapsed time and move count.
    QString StatusLine() const;
    static QString TimeText(qint64 milliseconds);

    // The menu commands.
    void N2Click();  // "Новая игра"
    void N3Click();  // "Выход"
    void N5Click();  // "Правила игры"
    void N6Click();  // "О программе"
    void N7Click();  // "Выбор шкуры"
    void N9Click();  // "Выключить звук" / "Включить звук"
    void N10Click(); // "Таблица рекордов"
    void N11Click(); // "Очистить реестр"
    void N12Click(); // "Создать шкуру"
    void N13Click(); // "Подсказка"
    void N14Click(); // "Решить"

    // The search for the hint or the solve, and for the shortest length of a new game's start;
    // tests wait for them.
    const SolutionSearch &HelpSearch() const { return *HintSearch; }
    const SolutionSearch &StartSearch() const { return *StartLengthSearch; }
    // Whether the solve is playing its moves.
    bool Solving() const { return SolveTimer.isActive(); }
    // The cell the hint shows while it is highlighted, or 0.
    int HighlightedCell() const;

    void Timer1Timer();                      // the clock's tick: the status line
    void ApplicationEvents1Message(int key); // a key pressed in any window of the program

private:
    void FormCreate();
    void StartProgramm();
    // The game's view: all pictures a change needs are read before any is shown.
    void Show(const GameChange &change) override;
    void Play(Cue cue, const GameChange &change) override;
    // Shows tile board[c] in every cell c.
    void ShowCells(const Cells &board);
    // The end of a game: the win picture in place of the grid, once the solving move's tile
    // has arrived.
    void ShowWinPicture();
    // The tile pictures of a board, cell by cell.
    std::array<QImage, 17> ReadTiles(const Cells &board) const;
    // Shows pictures[c], the picture of tile board[c], in every cell c.
    void ShowTiles(const Cells &board, const std::array<QImage, 17> &pictures);
    // Shows the picture of tile n in cell c.
    void ShowTile(int c, int n, const QImage &picture);
    // Image1Click ... Image16Click: a click on cell c.
    void ImageClick(int c);
    // Opens SoundDir + name in the media player, muted or not.
    void LoadSound(const QString &name);
    // Plays the loaded sound unless sound is off.
    void PlaySound();
    // Looks for the shortest solution of the running game, for a hint or for the solve.
    void AskForSolution(bool solve);
    void SolutionFound(const std::vector<int> &tiles);
    // The next move of the solve.
    void SolveStep();
    // A key, click or command of the player: the solve stops, and so does its search.
    void StopSolving();
    // The status line shows text for that long (until the next game or the end of the search
    // when 0), then its line again.
    void ShowMessage(const QString &text, int milliseconds);
    // The search has answered or was cancelled: a message that it is searching goes.
    void EndSearchMessage();
    // After a win: the shortest solution of the game's start beside the player's count.
    void ShowShortestLength();
    void mousePressEvent(QMouseEvent *event) override;

    GameSession Game;
    std::unique_ptr<Ui::TForm1> ui;
    std::array<PictureControl *, 17> CellPictures{};
    TileSlide *Glide;
    bool WinAfterSlide = false; // the win picture waits for the solving move's tile
    QLabel *StatusPanel;        // the status bar's one text panel: the status line
    QTimer Timer1;

    // The searches end before the tables they read go.
    TableSource Tables;
    std::unique_ptr<SolutionSearch> HintSearch;        // for a hint or the solve
    std::unique_ptr<SolutionSearch> StartLengthSearch; // for the shortest length of the start
    bool SolveAsked = false;                           // what the hint search is for
    std::vector<int> SolutionLeft;                     // the solve's moves still to play
    bool PlayingSolution = false;                      // a move of the solve is being made
    QTimer SolveTimer;                                 // the solve's next move
    QTimer SearchingTimer;                             // a search that takes long says so
    QTimer MessageTimer;                               // the end of a message on the status line
    bool MessageKept = false; // the clock leaves the status line to a message
    bool SearchSaid = false;  // the message says that a search runs
    QTimer WinLengthTimer;    // the shortest length, a moment after the win
    QFrame *Highlight;        // the hint's tile
    QTimer HighlightTimer;
    int StartLength = -1; // the shortest solution of the game's start, once known
    qint32 WonCount = -1; // the count of the game won, until the next
};
