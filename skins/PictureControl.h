#pragma once

#include <QImage>
#include <QPixmap>
#include <QWidget>

// A picture control: shows one picture, stretched to the control (the cells), fitted into it with
// its proportions kept (the skin preview) or at its natural size (the win picture), always from
// the top-left corner. Emits clicked() on a left-button press and release inside it. To a screen
// reader it is a button with a press action when something handles its clicks, otherwise a
// graphic; its accessible name (setAccessibleName) says what it shows.
class PictureControl : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(Mode mode READ mode WRITE setMode)
    Q_PROPERTY(QPixmap pixmap READ pixmap WRITE setPixmap)

public:
    enum Mode { Stretch, Fit, Natural };
    Q_ENUM(Mode)

    explicit PictureControl(QWidget *parent = nullptr);

    Mode mode() const { return DrawMode; }
    void setMode(Mode mode);

    const QImage &picture() const { return Picture; }
    void setPicture(const QImage &picture);
    // For layouts, which hold embedded pictures as pixmaps.
    QPixmap pixmap() const { return QPixmap::fromImage(Picture); }
    void setPixmap(const QPixmap &pixmap) { setPicture(pixmap.toImage()); }

    // picture stretched to size at the device pixel ratio, as a cell shows it: scaled once and
    // kept, so that copies of one decoded picture (the same tile elsewhere) share the result.
    static QPixmap Stretched(const QImage &picture, QSize size, qreal ratio);

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    friend class PictureAccessible;

    QPixmap Scaled(QSize size) const { return Stretched(Picture, size, devicePixelRatioF()); }

    QImage Picture;
    Mode DrawMode = Stretch;
    bool Pressed = false;
};
