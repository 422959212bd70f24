#include "skins/PictureControl.h"

#include "skins/PictureFile.h"

#include <QMouseEvent>
#include <QPainter>

PictureControl::PictureControl(QWidget *parent) : QWidget(parent) {}

void PictureControl::setMode(Mode mode)
{
    DrawMode = mode;
    update();
}

void PictureControl::LoadFromFile(const QString &fileName)
{
    setPicture(ReadPicture(fileName));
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
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    switch (DrawMode) {
    case Stretch:
        painter.drawImage(rect(), Picture);
        break;
    case Fit: {
        QSize size = Picture.size();
        if (size.width() > width() || size.height() > height())
            size.scale(this->size(), Qt::KeepAspectRatio);
        painter.drawImage(QRect(QPoint(0, 0), size), Picture);
        break;
    }
    case Natural:
        painter.drawImage(QPoint(0, 0), Picture);
        break;
    }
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
