// Writes the win picture gameover.png, the program icons icon.png, icon-16.png .. icon-128.png,
// and the same icon as a drawing, icon.svg.
// make_resources.sh turns gameover.png into the JPEG the game uses.

#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRegularExpression>

#include <cstdio>

namespace
{

// Tile colours shared with make_skin.
const QColor WoodLight(240, 204, 150);
const QColor WoodDark(212, 160, 98);
const QColor Hollow(105, 68, 38);
const QColor Ink(80, 40, 15);

// One box-blur pass along rows (or columns) of a premultiplied image.
void BoxBlur(QImage &img, int radius, bool vertical)
{
    const int w = img.width(), h = img.height();
    const int lines = vertical ? w : h, length = vertical ? h : w;
    // Averages are read from this copy; reading img itself would feed already blurred pixels into
    // their neighbours.
    QImage src = img.copy();
    for (int line = 0; line < lines; ++line) {
        // Maps position k on the current line to a pixel, so the same loop serves rows and
        // columns.
        auto at = [&](QImage &i, int k) -> QRgb & {
            const int x = vertical ? line : k, y = vertical ? k : line;
            return reinterpret_cast<QRgb *>(i.scanLine(y))[x];
        };
        for (int k = 0; k < length; ++k) {
            int a = 0, r = 0, g = 0, b = 0, n = 0;
            for (int d = -radius; d <= radius; ++d) {
                const int j = k + d;
                // Places past the edge are left out and not counted in n, so borders do not fade:
                // at k = 0 with radius 9, n is 10.
                if (j < 0 || j >= length)
                    continue;
                const QRgb c = at(src, j);
                a += qAlpha(c), r += qRed(c), g += qGreen(c), b += qBlue(c), ++n;
            }
            at(img, k) = qRgba(r / n, g / n, b / n, a / n);
        }
    }
}

// Three box passes each way come close to a gaussian blur.
QImage Blurred(const QImage &img, int radius)
{
    // BoxBlur casts scan lines to QRgb, so it needs 32-bit pixels; premultiplied ones keep
    // transparent pixels from tinting the average.
    QImage out = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int pass = 0; pass < 3; ++pass) {
        BoxBlur(out, radius, false);
        BoxBlur(out, radius, true);
    }
    return out;
}

QImage GameOver()
{
    constexpr int Size = 280;
    QImage img(Size, Size, QImage::Format_RGB32);
    QPainter p(&img);
    // The radius is 210 and the corners lie about 198 from the centre, so they come close to the
    // darker end colour.
    QRadialGradient field(Size / 2, Size / 2, Size * 0.75);
    field.setColorAt(0, QColor(110, 50, 150));
    field.setColorAt(1, QColor(55, 20, 85));
    p.fillRect(img.rect(), field);

    // The letters get their own transparent layer so that the blur spreads only them, not the
    // background.
    QImage letters(Size, Size, QImage::Format_ARGB32_Premultiplied);
    letters.fill(Qt::transparent);
    {
        QPainter t(&letters);
        QFont font("DejaVu Sans");
        font.setBold(true);
        font.setPixelSize(84);
        t.setFont(font);
        t.setPen(QColor(150, 215, 255));
        // The two text bands cover rows 24 to 139 and 140 to 255, leaving 24 pixels free above and
        // below.
        t.drawText(QRect(0, 24, Size, 116), Qt::AlignCenter, "GAME");
        t.drawText(QRect(0, 140, Size, 116), Qt::AlignCenter, "OVER");
    }
    // A wide halo under softly blurred letters gives the glow.
    const QImage halo = Blurred(letters, 9);
    // Drawing the halo twice strengthens it: where one pass covers half, two cover three quarters.
    p.drawImage(0, 0, halo);
    p.drawImage(0, 0, halo);
    p.drawImage(0, 0, Blurred(letters, 2));
    return img;
}

// The icon's geometry, the same in the picture and the drawing: eight tiles on a board, the
// bottom-right place empty.
constexpr int IconSize = 256;
constexpr int Margin = 8, Gap = 8, Cell = (IconSize - 2 * Margin - 4 * Gap) / 3;

QRectF IconTile(int i)
{
    return QRectF(Margin + Gap + (i % 3) * (Cell + Gap), Margin + Gap + (i / 3) * (Cell + Gap),
                  Cell, Cell);
}

QFont IconFont()
{
    QFont font("DejaVu Sans");
    font.setBold(true);
    font.setPixelSize(46);
    return font;
}

QImage Icon()
{
    constexpr int Size = IconSize;
    QImage img(Size, Size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);

    p.setPen(QPen(Ink, 4));
    p.setBrush(Hollow);
    p.drawRoundedRect(QRectF(Margin, Margin, Size - 2 * Margin, Size - 2 * Margin), 24, 24);

    p.setFont(IconFont());

    for (int i = 0; i < 8; ++i) {
        const QRectF r = IconTile(i);
        // A darker rim with the face raised towards the top-left reads as a bevel.
        p.setPen(QPen(Ink, 3));
        p.setBrush(WoodDark.darker(125));
        p.drawRoundedRect(r.adjusted(1.5, 1.5, -1.5, -1.5), 14, 14);
        QLinearGradient wood(r.topLeft(), r.bottomRight());
        wood.setColorAt(0, WoodLight.lighter(105));
        wood.setColorAt(1, WoodDark);
        p.setPen(Qt::NoPen);
        p.setBrush(wood);
        const QRectF face = r.adjusted(5, 5, -9, -9);
        p.drawRoundedRect(face, 10, 10);
        p.setPen(Ink);
        p.drawText(face, Qt::AlignCenter, QString::number(i + 1));
    }
    return img;
}

QString Number(qreal v)
{
    return QString::number(v, 'f', 2).remove(QRegularExpression("\\.?0+$"));
}

QString Colour(const QColor &c)
{
    return c.name(QColor::HexRgb);
}

// The outline of a path as SVG path data: Qt's cubic curves come as a control point element and
// two data elements.
QString PathData(const QPainterPath &path)
{
    QStringList d;
    for (int k = 0; k < path.elementCount(); ++k) {
        const QPainterPath::Element e = path.elementAt(k);
        const QString point = Number(e.x) + ' ' + Number(e.y);
        if (e.isMoveTo())
            d << 'M' + point;
        else if (e.isLineTo())
            d << 'L' + point;
        else if (e.isCurveTo())
            d << 'C' + point;
        else
            d << point;
    }
    return d.join(' ');
}

QString RoundedRect(const QRectF &r, qreal radius, const QString &style)
{
    return QString("  <rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" rx=\"%5\" %6/>\n")
        .arg(Number(r.x()), Number(r.y()), Number(r.width()), Number(r.height()), Number(radius),
             style);
}

// The icon as a drawing for any size: the same board, tiles and colours as Icon(), the numbers
// as outlines so that no font is needed to show it.
QByteArray IconDrawing()
{
    QString svg = QString("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%1\" "
                          "viewBox=\"0 0 %1 %1\">\n")
                      .arg(IconSize);
    svg += "  <defs>\n";
    for (int i = 0; i < 8; ++i) {
        const QRectF r = IconTile(i);
        svg +=
            QString("    <linearGradient id=\"wood%1\" gradientUnits=\"userSpaceOnUse\" x1=\"%2\" "
                    "y1=\"%3\" x2=\"%4\" y2=\"%5\"><stop offset=\"0\" stop-color=\"%6\"/>"
                    "<stop offset=\"1\" stop-color=\"%7\"/></linearGradient>\n")
                .arg(QString::number(i + 1), Number(r.left()), Number(r.top()), Number(r.right()),
                     Number(r.bottom()), Colour(WoodLight.lighter(105)), Colour(WoodDark));
    }
    svg += "  </defs>\n";
    svg += RoundedRect(
        QRectF(Margin, Margin, IconSize - 2 * Margin, IconSize - 2 * Margin), 24,
        QString("fill=\"%1\" stroke=\"%2\" stroke-width=\"4\"").arg(Colour(Hollow), Colour(Ink)));
    const QFont font = IconFont();
    const QFontMetricsF metrics(font);
    for (int i = 0; i < 8; ++i) {
        const QRectF r = IconTile(i);
        svg += RoundedRect(r.adjusted(1.5, 1.5, -1.5, -1.5), 14,
                           QString("fill=\"%1\" stroke=\"%2\" stroke-width=\"3\"")
                               .arg(Colour(WoodDark.darker(125)), Colour(Ink)));
        const QRectF face = r.adjusted(5, 5, -9, -9);
        svg += RoundedRect(face, 10, QString("fill=\"url(#wood%1)\"").arg(i + 1));
        // Centred as QPainter::drawText centres a line in a rectangle.
        const QString text = QString::number(i + 1);
        const QPointF baseline(face.center().x() - metrics.horizontalAdvance(text) / 2,
                               face.top() + (face.height() - metrics.height()) / 2 +
                                   metrics.ascent());
        QPainterPath outline;
        outline.addText(baseline, font, text);
        svg += QString("  <path fill=\"%1\" d=\"%2\"/>\n").arg(Colour(Ink), PathData(outline));
    }
    svg += "</svg>\n";
    return svg.toUtf8();
}

// The image format follows from the extension in name; a failure is reported here, so callers only
// pass on the result.
bool Save(const QImage &img, const QString &folder, const QString &name)
{
    const QString path = QDir(folder).filePath(name);
    if (img.save(path))
        return true;
    std::fprintf(stderr, "make_resources: cannot write %s\n", qPrintable(path));
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    // Needs no display: fonts are drawn on the offscreen platform.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    if (argc != 2) {
        std::fprintf(stderr, "usage: make_resources FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "make_resources: cannot create %s\n", argv[1]);
        return 1;
    }
    bool ok = Save(GameOver(), folder, "gameover.png");
    const QImage big = Icon();
    ok = ok && Save(big, folder, "icon.png");
    for (int size : {16, 32, 48, 64, 128})
        ok = ok && Save(big.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation),
                        folder, QString("icon-%1.png").arg(size));
    QFile drawing(QDir(folder).filePath("icon.svg"));
    if (ok && !(drawing.open(QIODevice::WriteOnly) && drawing.write(IconDrawing()) != -1 &&
                drawing.flush())) {
        std::fprintf(stderr, "make_resources: cannot write %s\n", qPrintable(drawing.fileName()));
        ok = false;
    }
    return ok ? 0 : 1;
}
