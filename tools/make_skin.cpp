// Writes the default skin: wooden tiles 1.bmp .. 15.bmp with their numbers and the blank 16.bmp.
// An optional size draws the same skin with larger tiles (the benchmarks use 1000).

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <cstdio>

namespace
{

// Twice the 69-pixel cell, so tiles stay sharp on HiDPI screens.
constexpr int Size = 138;
constexpr int Bevel = 9;

// Faint wavy grain lines across a plank of the given colours.
void PaintWood(QPainter &p, const QRect &r, QColor light, QColor dark)
{
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, light);
    g.setColorAt(1, dark);
    p.fillRect(r, g);

    p.save();
    p.setClipRect(r);
    p.setRenderHint(QPainter::Antialiasing);
    QColor grain = dark.darker(115);
    grain.setAlpha(60);
    p.setPen(QPen(grain, 1.5));
    for (int i = 0; i < 12; ++i) {
        const double y0 = r.top() + (i + 0.5) * r.height() / 12.0;
        QPainterPath line(QPointF(r.left(), y0));
        for (int x = r.left(); x <= r.right(); x += 4)
            line.lineTo(x, y0 + 2.5 * qSin(x / 17.0 + i * 1.3) + 1.5 * qSin(x / 7.0 + i));
        p.drawPath(line);
    }
    p.restore();
}

// Light top-left and dark bottom-right edges; swapped when the tile is sunk in.
void PaintBevel(QPainter &p, QColor light, QColor dark)
{
    const QPolygon topLeft({{0, 0},
                            {Size, 0},
                            {Size - Bevel, Bevel},
                            {Bevel, Bevel},
                            {Bevel, Size - Bevel},
                            {0, Size}});
    const QPolygon bottomRight({{Size, Size},
                                {0, Size},
                                {Bevel, Size - Bevel},
                                {Size - Bevel, Size - Bevel},
                                {Size - Bevel, Bevel},
                                {Size, 0}});
    p.setPen(Qt::NoPen);
    p.setBrush(light);
    p.drawPolygon(topLeft);
    p.setBrush(dark);
    p.drawPolygon(bottomRight);
    p.setPen(QPen(QColor(60, 35, 15), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(1, 1, Size - 2, Size - 2));
}

// A tile of side pixels, drawn on the Size x Size grid and scaled.
QImage NumberTile(int n, int side)
{
    QImage img(side, side, QImage::Format_RGB32);
    QPainter p(&img);
    p.scale(side / double(Size), side / double(Size));
    const QRect r(0, 0, Size, Size);
    PaintWood(p, r, QColor(240, 204, 150), QColor(212, 160, 98));
    PaintBevel(p, QColor(252, 230, 190, 220), QColor(150, 100, 50, 220));

    QFont font("DejaVu Sans");
    font.setBold(true);
    font.setPixelSize(n < 10 ? 84 : 70);
    p.setFont(font);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QString text = QString::number(n);
    // A light offset copy under the dark digits makes them look carved.
    p.setPen(QColor(255, 240, 215));
    p.drawText(r.translated(2, 3), Qt::AlignCenter, text);
    p.setPen(QColor(80, 40, 15));
    p.drawText(r, Qt::AlignCenter, text);
    return img;
}

QImage BlankTile(int side)
{
    QImage img(side, side, QImage::Format_RGB32);
    QPainter p(&img);
    p.scale(side / double(Size), side / double(Size));
    PaintWood(p, QRect(0, 0, Size, Size), QColor(120, 80, 45), QColor(95, 60, 32));
    PaintBevel(p, QColor(70, 42, 20, 220), QColor(150, 110, 70, 200));
    return img;
}

} // namespace

int main(int argc, char *argv[])
{
    // Runs during the build, where there may be no display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    const int side = argc == 3 ? QString::fromLocal8Bit(argv[2]).toInt() : Size;
    if (argc < 2 || argc > 3 || side < 1) {
        std::fprintf(stderr, "usage: make_skin FOLDER [SIZE]\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "make_skin: cannot create %s\n", argv[1]);
        return 1;
    }
    for (int n = 1; n <= 16; ++n) {
        const QImage tile = n == 16 ? BlankTile(side) : NumberTile(n, side);
        const QString path = QDir(folder).filePath(QString("%1.bmp").arg(n));
        // RGB888 keeps the file 24 bits per pixel.
        if (!tile.convertToFormat(QImage::Format_RGB888).save(path, "BMP")) {
            std::fprintf(stderr, "make_skin: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
