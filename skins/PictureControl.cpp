#include "skins/PictureControl.h"

#include <QAccessibleWidget>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmapCache>

// What a screen reader sees of a picture control.
class PictureAccessible : public QAccessibleWidget
{
public:
    explicit PictureAccessible(PictureControl *control) : QAccessibleWidget(control) {}

    QAccessible::Role role() const override
    {
        return Clickable() ? QAccessible::Button : QAccessible::Graphic;
    }
    QStringList actionNames() const override
    {
        return Clickable() ? QStringList{pressAction()} : QStringList{};
    }
    // Acts as a click does, but from the event loop: the click may open a modal window, and the
    // screen reader waits for this call to return. A failure is reported as any click's is.
    void doAction(const QString &actionName) override
    {
        if (actionName == pressAction() && Clickable())
            QMetaObject::invokeMethod(Control(), &PictureControl::clicked, Qt::QueuedConnection);
    }

private:
    PictureControl *Control() const { return static_cast<PictureControl *>(widget()); }
    bool Clickable() const
    {
        return Control()->isEnabled() &&
               Control()->isSignalConnected(QMetaMethod::fromSignal(&PictureControl::clicked));
    }
};

namespace
{

QAccessibleInterface *AccessibleFor(const QString &className, QObject *object)
{
    if (className == QLatin1String("PictureControl"))
        return new PictureAccessible(static_cast<PictureControl *>(object));
    return nullptr;
}

} // namespace

PictureControl::PictureControl(QWidget *parent) : QWidget(parent)
{
    [[maybe_unused]] static const bool factoryInstalled =
        (QAccessible::installFactory(AccessibleFor), true);
}

void PictureControl::setMode(Mode mode)
{
    DrawMode = mode;
    update();
}

void PictureControl::setPicture(const QImage &picture)
{
    Picture = picture;
    update();
}

void PictureControl::paintEvent(QPaintEvent *)
{
    if (Picture.isNull())
        return;
    QPainter painter(this);
    switch (DrawMode) {
    case Stretch:
        painter.drawPixmap(QPoint(0, 0), Scaled(size()));
        break;
    case Fit: {
        QSize size = Picture.size();
        if (size.width() > width() || size.height() > height())
            size.scale(this->size(), Qt::KeepAspectRatio);
        painter.drawPixmap(QPoint(0, 0), Scaled(size));
        break;
    }
    case Natural:
        painter.drawImage(QPoint(0, 0), Picture);
        break;
    }
}

// The picture scaled to size once, not at every paint: a large picture scaled on each paint makes
// moves slow.
QPixmap PictureControl::Stretched(const QImage &picture, QSize size, qreal ratio)
{
    const QSize pixels = (QSizeF(size) * ratio).toSize();
    const QString key = QStringLiteral("PictureControl/%1/%2x%3")
                            .arg(picture.cacheKey())
                            .arg(pixels.width())
                            .arg(pixels.height());
    QPixmap scaled;
    if (!QPixmapCache::find(key, &scaled)) {
        scaled = QPixmap::fromImage(
            picture.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        scaled.setDevicePixelRatio(ratio);
        QPixmapCache::insert(key, scaled);
    }
    return scaled;
}

void PictureControl::mousePressEvent(QMouseEvent *event)
{
    Pressed = event->button() == Qt::LeftButton;
}

void PictureControl::mouseReleaseEvent(QMouseEvent *event)
{
    const bool click =
        Pressed && event->button() == Qt::LeftButton && rect().contains(event->pos());
    Pressed = false;
    if (click)
        emit clicked();
}
