#include "game/TileSlide.h"

#include "platform/FailureReport.h"
#include "skins/PictureControl.h"

#include <QApplication>
#include <QPainter>

TileSlide::TileSlide(QWidget *grid, GameSession::Clock clock) : QWidget(grid), Now(std::move(clock))
{
    setObjectName(QStringLiteral("TileSlide"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
    Frames.setInterval(15); // a frame at each refresh of a 60 Hz display
    Frames.setTimerType(Qt::PreciseTimer);
    connect(&Frames, &QTimer::timeout, this, Guarded([this] { Frame(); }));
}

void TileSlide::Start(QRect from, QRect to, const QImage &tile, const QImage &blank)
{
    Finish();
    From = from;
    To = to;
    Tile = tile;
    Blank = blank;
    StartedAt = Now();
    setGeometry(parentWidget()->rect());
    raise();
    show();
    // A window that opens over the game finishes the slide, so that the player sees the board
    // as it is behind it.
    qApp->installEventFilter(this);
    Frames.start();
}

void TileSlide::Finish()
{
    if (!Running())
        return;
    Frames.stop();
    qApp->removeEventFilter(this);
    hide();
    emit finished();
}

QRect TileSlide::TileAt() const
{
    const qreal done = std::clamp(qreal(Now() - StartedAt) / Duration, qreal(0), qreal(1));
    const QPointF at = QPointF(From.topLeft()) + QPointF(To.topLeft() - From.topLeft()) * done;
    return QRect(at.toPoint(), From.size());
}

void TileSlide::Frame()
{
    if (Now() - StartedAt >= Duration)
        Finish();
    else
        update(From.united(To));
}

void TileSlide::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const qreal ratio = devicePixelRatioF();
    const QPixmap blank = PictureControl::Stretched(Blank, To.size(), ratio);
    painter.drawPixmap(From.topLeft(), blank);
    painter.drawPixmap(To.topLeft(), blank);
    const QRect tile = TileAt();
    painter.drawPixmap(tile.topLeft(), PictureControl::Stretched(Tile, tile.size(), ratio));
}

bool TileSlide::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        if (widget->isWindow() && widget != window())
            Finish();
    }
    return false;
}
