#pragma once

#include "GameSession.h"
#include "MediaPlayer.h"
#include "TileFile.h"

#include <QImage>
#include <QMainWindow>
#include <QTimer>
#include <array>
#include <memory>

class PictureControl;
class QLabel;
namespace Ui
{
class TForm1;
}

// The main window: the 4 x 4 grid of cell pictures, the hidden win picture, the status line and
// the menu. It shows the game session it holds for the whole run, and sounds its moves.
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
    const std::array<quint8, 17> &Board() const { return Game.Position().Board; }
    int EmptyCell() const { return Game.Position().EmptyCell; }
    qint32 MoveCount() const { return Game.Position().MoveCount; }
    quint8 GameActive() const { return Game.Running() ? 1 : 0; }
    qint64 ElapsedTime() const { return Game.Elapsed(); } // milliseconds, as of the last tick
    quint8 SoundOff = 0;

    QString StartDir;
    QString SkinPath; // the current skin folder; tile n is TileFileName(SkinPath, n)
    QString SoundDir; // the sounds are read from here, each time one is loaded
    QString PlayerName;

    // The picture control of cell c.
    PictureControl *Cell(int c) const { return Cells[c]; }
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
    // Offers a won game of count moves to the record table.
    void AddName(qint32 count);

    MediaPlayer MediaPlayer1;

    // The status line: elapsed time and move count.
    QString StatusLine() const;
    static QString TimeText(qint64 milliseconds);

    // The menu commands.
    void N2Click();
    void N3Click();
    void N5Click();
    void N6Click();
    void N7Click();
    void N9Click();
    void N10Click();
    void N11Click();
    void N12Click();

    void Timer1Timer();
    void ApplicationEvents1Message(int key);

private:
    void FormCreate();
    void StartProgramm();
    // The game's view: all pictures a change needs are read before any is shown.
    void ShowCells(const std::array<quint8, 17> &board) override;
    void ShowSlide(int from, int to, int tile) override;
    void Moved() override;
    // The end of a game: the win picture in place of the grid, the final line, the fanfare and
    // the record table.
    void GameWon(GameResult result) override;
    // The tile pictures of a board, cell by cell.
    std::array<QImage, 17> ReadTiles(const std::array<quint8, 17> &board) const;
    // Shows pictures[c], the picture of tile board[c], in every cell c.
    void ShowTiles(const std::array<quint8, 17> &board, const std::array<QImage, 17> &pictures);
    // Shows the picture of tile n in cell c.
    void ShowTile(int c, int n, const QImage &picture);
    // Image1Click ... Image16Click.
    void ImageClick(int c);
    // Opens SoundDir + name in the media player, muted or not.
    void LoadSound(const QString &name);
    // Plays the loaded sound unless sound is off.
    void PlaySound();

    GameSession Game;
    std::unique_ptr<Ui::TForm1> ui;
    std::array<PictureControl *, 17> Cells{};
    QLabel *StatusPanel; // the status bar's one text panel: the status line
    QTimer Timer1;
};
