// Writing a skin from a picture into a folder, without a window: all sixteen tiles or nothing,
// over a new folder or an old skin.
#include "platform/PlatformError.h"
#include "skins/SkinCutting.h"
#include "skins/SkinWriting.h"
#include "skins/TileFile.h"
#include "tests/FileSizeLimit.h"
#include "tests/TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

namespace
{

QImage Picture(QSize size, QColor colour)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    // A mark that tells the tiles apart.
    for (int x = 0; x < size.width(); ++x)
        picture.setPixelColor(x, x % size.height(), Qt::yellow);
    return picture;
}

// Every file of folder with its bytes.
QMap<QString, QByteArray> Contents(const QString &folder)
{
    QMap<QString, QByteArray> files;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        files[name] = ReadFile(folder + name);
    return files;
}

// Whether folder holds the sixteen tiles of picture, pixel for pixel.
[[nodiscard]] bool HoldsSkin(const QString &folder, const QImage &picture)
{
    for (int n = 1; n <= 16; ++n) {
        const QImage tile(TileFileName(folder, n));
        if (tile.convertToFormat(QImage::Format_RGB32) !=
            CutTile(picture, n).convertToFormat(QImage::Format_RGB32))
            return SetUpFailed(QStringLiteral("tile %1 is not the picture's").arg(n));
    }
    return true;
}

// The failure text of writing picture into folder; empty when it was written.
QString Failure(const QImage &picture, const QString &folder)
{
    try {
        WriteSkin(picture, folder);
    } catch (const EPlatformError &failure) {
        return failure.text();
    }
    return {};
}

} // namespace

class TestSkinWriting : public QObject
{
    Q_OBJECT

private slots:
    // A new folder gets the sixteen tiles and nothing else is left beside it; writing again
    // replaces them and keeps the other files in the folder.
    void writesAndRewrites()
    {
        QTemporaryDir parent;
        QVERIFY(parent.isValid());
        const QString folder = parent.path() + "/p.bmpSkin/";
        const QImage red = Picture({400, 300}, Qt::red);
        WriteSkin(red, folder);
        QVERIFY(HoldsSkin(folder, red));
        QCOMPARE(Contents(folder).size(), 16);
        QCOMPARE(
            QDir(parent.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"p.bmpSkin"});

        QVERIFY(WriteFile(folder + "notes.txt", "mine"));
        const QImage blue = Picture({300, 400}, Qt::blue);
        WriteSkin(blue, folder);
        QVERIFY(HoldsSkin(folder, blue));
        QCOMPARE(ReadFile(folder + "notes.txt"), QByteArray("mine"));
        QCOMPARE(
            QDir(parent.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"p.bmpSkin"});
    }

    // A write that fails leaves the folder as it was, byte for byte (or no folder, where there
    // was none), and nothing hidden beside it; the failure names the tile.
    void allOrNothing_data()
    {
        QTest::addColumn<bool>("oldSkin");
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("message");
        QTest::newRow("full disk, new folder") << false << "full disk"
                                               << "FOLDER1.bmp";
        QTest::newRow("full disk over an old skin") << true << "full disk"
                                                    << "FOLDER1.bmp";
        QTest::newRow("tile 5 a folder") << true << "tile 5 a folder"
                                         << "FOLDER5.bmp";
        QTest::newRow("no parent folder") << false << "no parent"
                                          << "FOLDER1.bmp";
    }
    void allOrNothing()
    {
        QFETCH(bool, oldSkin);
        QFETCH(QString, damage);
        QFETCH(QString, message);
        QTemporaryDir parent;
        QVERIFY(parent.isValid());
        const QString base = damage == "no parent" ? parent.path() + "/gone/" : parent.path() + "/";
        const QString folder = base + "p.bmpSkin/";
        const QImage old = Picture({40, 40}, Qt::red);
        if (oldSkin) {
            WriteSkin(old, folder);
            QVERIFY(WriteFile(folder + "notes.txt", "mine"));
        }
        if (damage == "tile 5 a folder") {
            QVERIFY(QFile::remove(TileFileName(folder, 5)));
            QVERIFY(QDir().mkdir(TileFileName(folder, 5)));
        }
        const auto before = Contents(folder);

        const QImage picture = Picture({40, 40}, Qt::blue);
        QString failure;
        if (damage == "full disk") {
            FileSizeLimit full(100); // each tile takes 374 bytes
            failure = Failure(picture, folder);
        } else {
            failure = Failure(picture, folder);
        }
        QCOMPARE(failure, "Cannot create file " + QString(message).replace("FOLDER", folder));
        QVERIFY(Contents(folder) == before);
        QCOMPARE(QFileInfo(TileFileName(folder, 5)).isDir(), damage == "tile 5 a folder");
        QCOMPARE(
            QDir(parent.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            oldSkin ? QStringList{"p.bmpSkin"} : QStringList{});
    }

    // A picture whose shorter side is under four pixels has tiles without pixels: nothing is
    // written.
    void tooSmall()
    {
        QTemporaryDir parent;
        QVERIFY(parent.isValid());
        const QString folder = parent.path() + "/p.bmpSkin/";
        QCOMPARE(Failure(Picture({40, 3}, Qt::green), folder),
                 QStringLiteral("Картинка слишком мала для шкуры"));
        QVERIFY(
            QDir(parent.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    }
};

QTEST_MAIN(TestSkinWriting)
#include "test_skin_writing.moc"
