#include "tests/TestFiles.h"
#include "skins/TileFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QStringList>

bool SetUpFailed(const QString &why)
{
    qWarning("Set-up failed: %s", qPrintable(why));
    return false;
}

bool WriteFile(const QString &path, const QByteArray &bytes)
{
    if (!QDir().mkpath(QFileInfo(path).path()))
        return SetUpFailed(QStringLiteral("cannot make the folder of ") + path);
    QFile file(path);
    // QFile buffers its writes, so a full disk may show only at the flush.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size() || !file.flush())
        return SetUpFailed(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    return true;
}

QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QColor TileColour(int n)
{
    // The build puts the sixteen lines of the colours file here, "r,g,b" each, joined by spaces.
    static const QStringList colours = QStringLiteral(TEST_SKIN_COLOURS).split(QLatin1Char(' '));
    // For n outside the list value() gives an empty string, which splits into one part and so ends
    // as an invalid QColor.
    const QStringList parts = colours.value(n - 1).split(QLatin1Char(','));
    return parts.size() == 3 ? QColor(parts[0].toInt(), parts[1].toInt(), parts[2].toInt())
                             : QColor();
}

bool WriteTile(const QString &folder, int n, QColor colour)
{
    QImage tile(20, 30, QImage::Format_RGB888);
    tile.fill(colour);
    const QString fileName = TileFileName(folder + "/", n);
    return tile.save(fileName, "BMP") || SetUpFailed(QStringLiteral("cannot write ") + fileName);
}

bool CopySounds(const QString &instDir)
{
    if (!QDir().mkpath(instDir + "/sound"))
        return SetUpFailed(QStringLiteral("cannot make %1/sound").arg(instDir));
    for (const char *name : {"shh.wav", "truba.wav", "finish.wav"}) {
        const QString to = instDir + "/sound/" + name;
        // QFile::copy does not overwrite, so a second call with the same instDir fails here.
        if (!QFile::copy(QStringLiteral(BUILT_SOUNDS "/") + name, to))
            return SetUpFailed(QStringLiteral("cannot copy a sound to ") + to);
    }
    return true;
}
