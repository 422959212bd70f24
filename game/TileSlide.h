#pragma once

#include "game/GameSession.h"

#include <QImage>
#include <QTimer>
#include <QWidget>

// A tile gliding from its cell into the blank beside it, drawn over the grid of cells, which
// already show the position after the move: until the tile arrives, the blank is drawn in both
// cells under it. Clicks go through to the cells. Nothing waits for it: Finish ends it at once,
// and so does the next slide and any window that opens.
class TileSlide : public QWidget
{
    Q_OBJECT

public:
    static constexpr qint64 Duration = 100; // milliseconds from cell to cell

    // grid is the widget the cells lie in; clock gives milliseconds, as the game's does.
    explicit TileSlide(QWidget *grid, GameSession::Clock clock = GameSession::SteadyClock());

    // Starts tile's glide from the rectangle from to to (cells of the grid), with blank under it.
    void Start(QRect from, QRect to, const QImage &tile, const QImage &blank);
    // Ends the running slide: the cells show what they hold. Does nothing when none runs.
    void Finish();
    bool Running() const { return !isHidden(); }
    // Where the tile is drawn now.
    QRect TileAt() const;
    // Tests and the benchmark drive the glide by the clock they set.
    void SetClock(GameSession::Clock clock) { Now = std::move(clock); }

signals:
    // Once for each slide, when it arrives or is finished.
    void finished();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A frame: the region the tile passes over is drawn again, or the slide ends.
    void Frame();

    GameSession::Clock Now;
    QTimer Frames;
    qint64 StartedAt = 0;
    QRect From;
    QRect To;
    QImage Tile;
    QImage Blank;
};
