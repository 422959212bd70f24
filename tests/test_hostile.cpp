// Hostile files through the real program: broken tiles, pictures to cut, move sounds and
// settings files. Each gives its clear message and the program goes on.
#include "game/MainForm.h"
#include "skins/CreateSkin.h"
#include "skins/PictureControl.h"
#include "tests/AddressSanitizer.h"
#include "tests/HiveFiles.h"
#include "tests/ModalAnswers.h"
#include "tests/StartFolder.h"
#include "tests/TestFiles.h"
#include "tests/TestMain.h"
#include "tests/TestPictures.h"
#include "tools/WaveFile.h"

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QtEndian>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Under AddressSanitizer the address space is reserved at start, so it cannot be limited.
#ifndef ADDRESS_SANITIZER
// The address space this process has taken, in bytes.
rlim_t AddressSpace()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmSize:"))
            return rlim_t(line.mid(7).trimmed().split(' ').first().toULongLong()) * 1024;
    return 0;
}
#endif

// A valid 24-bit uncompressed bitmap of the given size.
QByteArray Bitmap(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB888);
    picture.fill(Qt::green);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "BMP");
    return bytes;
}

void Put32(QByteArray &bytes, int offset, quint32 value)
{
    qToLittleEndian(value, bytes.data() + offset);
}

// Pictures with one fault each; "folder", "pipe" and "device" stand for such a thing in the
// file's place.
QByteArray BrokenPicture(const QByteArray &fault)
{
    QByteArray bytes = Bitmap(40, 40); // 54 header bytes, then 40 rows of 120 bytes
    QImage photo(40, 40, QImage::Format_RGB32);
    photo.fill(Qt::green);
    if (fault == "empty")
        return {};
    if (fault == "RLE8 cut short")
        return RleBitmap(8).chopped(30);
    if (fault == "RLE4 cut short")
        return RleBitmap(4).chopped(30);
    if (fault == "JPEG cut short")
        return Encoded(photo, "JPEG").chopped(100);
    if (fault == "PNG cut short")
        return Encoded(photo, "PNG").chopped(20);
    if (fault == "GIF cut short")
        return Gif().chopped(5);
    if (fault == "header cut short")
        return bytes.left(30);
    if (fault == "pixels cut short")
        return bytes.left(54 + 20 * 120);
    if (fault == "last byte missing")
        return bytes.chopped(1);
    if (fault == "wrong magic")
        bytes[0] = 'X';
    if (fault == "100000 x 100000") {
        Put32(bytes, 18, 100000);
        Put32(bytes, 22, 100000);
    }
    if (fault == "0 x 0") { // a header alone, as Qt writes no empty pictures
        bytes.truncate(54);
        Put32(bytes, 2, 54);
        Put32(bytes, 18, 0);
        Put32(bytes, 22, 0);
        Put32(bytes, 34, 0);
    }
    return bytes;
}

// Puts the broken file (or a folder, pipe or device) at path; false when it cannot. Reading the
// pipe would wait for a writer, and the device never ends.
[[nodiscard]] bool PlaceFault(const QString &path, const QByteArray &fault, const QByteArray &bytes)
{
    QFile::remove(path);
    if (fault == "folder")
        return QDir().mkdir(path);
    if (fault == "pipe")
        return mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    if (fault == "device")
        return QFile::link("/dev/zero", path);
    return WriteFile(path, bytes);
}

// Tiles can be folders; the file dialog never gives one as a picture to cut, which can be 0 x 0.
void AddBitmapFaults(bool tiles)
{
    QTest::addColumn<QByteArray>("fault");
    QTest::addColumn<QString>("message");
    const QString invalid = QStringLiteral("Bitmap image is not valid.");
    for (const char *fault : {"empty", "header cut short", "pixels cut short", "last byte missing",
                              "wrong magic", "100000 x 100000", "RLE8 cut short", "RLE4 cut short"})
        QTest::newRow(fault) << QByteArray(fault) << invalid;
    for (const char *fault : {"pipe", "device"})
        QTest::newRow(fault) << QByteArray(fault) << "Cannot open file FILE.";
    if (tiles)
        QTest::newRow("folder") << QByteArray("folder") << "Cannot open file FILE.";
    else
        QTest::newRow("0 x 0") << QByteArray("0 x 0") << invalid;
}

// A wave of 16-bit mono samples at 44.1 kHz, with its header fields as given.
QByteArray Wave(quint32 riffSize, quint32 fmtSize, quint16 format, quint32 dataSize,
                int samples = 4410)
{
    WaveFormat header(44100, 1, 16, format);
    header.RiffSize = riffSize;
    header.FmtSize = fmtSize;
    header.DataSize = dataSize;
    return WaveFile(QByteArray(samples * 2, '\x10'), header);
}

// F2 through the window, as a player presses it; false when the window did not become active
// to take it.
[[nodiscard]] bool NewGame(TForm1 &form)
{
    form.activateWindow();
    if (!QTest::qWaitForWindowActive(&form)) {
        qWarning("The main window did not become active");
        return false;
    }
    QTest::keyClick(form.windowHandle(), Qt::Key_F2);
    return true;
}

const QByteArray Header = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Brelkon]\n";

} // namespace

class TestHostile : public QObject
{
    Q_OBJECT

private slots:
    // A broken tile is refused at start-up, never shown as black; once mended, New game plays.
    void tileFiles_data() { AddBitmapFaults(true); }
    void tileFiles()
    {
        QFETCH(QByteArray, fault);
        QFETCH(QString, message);
        StartFolder start;
        QVERIFY(start.ready());
        const QString tile = start.path() + "/skin/16.bmp";
        QVERIFY(PlaceFault(tile, fault, BrokenPicture(fault)));

        MessageBoxes boxes;
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        QCOMPARE(boxes.texts(), QStringList{QString(message).replace("FILE", tile)});
        QVERIFY(form.Cell(16)->picture().isNull());

        QVERIFY(QFile::remove(tile) || QDir().rmdir(tile));
        QVERIFY(WriteTile(start.path() + "/skin", 16, TileColour(16)));
        QVERIFY(NewGame(form));
        QCOMPARE(boxes.texts().size(), 1);
        QCOMPARE(form.GameActive(), 1);
    }

    // A broken picture to cut is reported; the creation window stays open with nothing to cut.
    void picturesToCut_data()
    {
        AddBitmapFaults(false);
        for (const char *format : {"JPEG", "PNG", "GIF"})
            QTest::addRow("%s cut short", format)
                << QByteArray(format) + " cut short" << format + QString(" image is not valid.");
    }
    void picturesToCut()
    {
        QFETCH(QByteArray, fault);
        QFETCH(QString, message);
        StartFolder start;
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        const QString extension = fault.startsWith("JPEG")  ? "jpg"
                                  : fault.startsWith("PNG") ? "png"
                                  : fault.startsWith("GIF") ? "gif"
                                                            : "bmp";
        const QString picture = start.path() + "/p." + extension;
        QVERIFY(PlaceFault(picture, fault, BrokenPicture(fault)));

        MessageBoxes boxes;
        TCreatSkin *window = OpenCreationWindow(form);
        QVERIFY(ChooseFile(window, picture));
        QCOMPARE(boxes.texts(), QStringList{QString(message).replace("FILE", picture)});
        QVERIFY(window->isVisible());
        QVERIFY(window->findChild<PictureControl *>("InImage")->picture().isNull());
        QVERIFY(!Button(*window, "BtnNewSkinOK")->isEnabled());
    }

    // A broken move sound is reported in the audio library's words (or, too long, in the
    // program's) at start-up and at New game; once mended, New game plays.
    void moveSound_data()
    {
        QTest::addColumn<QByteArray>("content"); // or "pipe" or "device" in the file's place
        QTest::addColumn<QString>("message");
        const QByteArray good = Wave(36 + 8820, 16, 1, 8820);
        QTest::newRow("empty") << QByteArray() << "Could not read RIFF header.";
        QTest::newRow("cut in the format") << good.left(30) << "Could not read chunk data.";
        QTest::newRow("samples cut short") << good.left(44 + 1000) << "Could not read chunk data.";
        QTest::newRow("not PCM") << Wave(36 + 8820, 16, 0x55, 8820)
                                 << "MPEG formats not supported.";
        QTest::newRow("unknown format")
            << Wave(36 + 8820, 16, 0x1234, 8820) << "Unknown WAVE format tag: 0x1234.";
        QTest::newRow("huge format chunk")
            << Wave(36 + 8820, 0xfffffff0, 1, 8820) << "Could not read chunk data.";
        QTest::newRow("huge RIFF and data sizes")
            << Wave(0xffffffff, 16, 1, 0xffffffff, 10) << "Could not read chunk data.";
        // Without its RIFF header SDL reads it as well, and allocates the 4 GB the data claims.
        QTest::newRow("no RIFF header, data claiming 4 GB")
            << Wave(36 + 200, 16, 1, 0xffffffff, 100).mid(8)
            << "Sound file FILE has no RIFF header.";
        QTest::newRow("pipe") << QByteArray("pipe") << "Couldn't open FILE.";
        QTest::newRow("device") << QByteArray("device") << "Couldn't open FILE.";
        // At the output's rate this would take over 500 MB.
        QByteArray slow = Wave(36 + 6000, 16, 1, 6000, 3000);
        Put32(slow, 24, 1); // 1 Hz
        Put32(slow, 28, 1);
        slow[32] = 1; // 8 bits, mono
        slow[34] = 8;
        QTest::newRow("6000 samples at 1 Hz")
            << slow << "Sound file FILE is too long: over 60 seconds or 32 MB.";
    }
    void moveSound()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        StartFolder start;
        QVERIFY(start.ready());
        const QString sound = start.path() + "/sound/shh.wav";
        const QByteArray good = [&] {
            QFile file(sound);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        QVERIFY(PlaceFault(sound, content, content));
        message.replace("FILE", sound);

        MessageBoxes boxes;
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        QVERIFY(NewGame(form));
        QCOMPARE(boxes.texts(), QStringList({message, message}));
        QCOMPARE(form.GameActive(), 0);

        QFile::remove(sound);
        QVERIFY(WriteFile(sound, good));
        QVERIFY(NewGame(form));
        QCOMPARE(boxes.texts().size(), 2);
        QCOMPARE(form.GameActive(), 1);
    }

    // A settings file that does not parse is reported at start-up, the window still opens, and
    // the file is left as it was.
    void settingsFiles_data()
    {
        QTest::addColumn<QByteArray>("hive");
        QTest::addColumn<int>("line");
        QByteArray garbage(4096, '\0');
        for (int i = 0; i < garbage.size(); ++i)
            garbage[i] = char((i * 7919 + 13) % 251);
        QTest::newRow("binary garbage") << garbage << 1;

        QByteArray text;
        while (text.size() < 10'000'000)
            text += "The quick brown fox jumps over the lazy dog.\n";
        QTest::newRow("10 MB of text") << text << 1;

        // Over 10 MB of values in one key, within the number a hive may hold, and one bad line
        // at the very end.
        QByteArray values = Header;
        for (int i = 0; values.size() < 10'000'000; ++i)
            values += "\"Value" + QByteArray::number(i) +
                      "\"=\"some text of a value, long enough for ten megabytes in all\"\n";
        const int lines = int(values.count('\n'));
        QTest::newRow("10 MB of values") << values + "bad\n" << lines + 1;

        // Deeper than the 512 levels a registry holds.
        QTest::newRow("a key nested a thousand deep")
            << Header + "\n[HKEY_LOCAL_MACHINE" + QByteArray("\\k").repeated(1000) + "]\n"
            << 5;
        QTest::newRow("a key nested two million deep")
            << Header + "\n[HKEY_LOCAL_MACHINE" + QByteArray("\\k").repeated(2'000'000) + "]\n"
            << 5;
        QTest::newRow("a thousand brackets")
            << Header + QByteArray("[").repeated(1000) + QByteArray("]").repeated(1000) + "\n"
            << 4;
    }
    void settingsFiles()
    {
        QFETCH(QByteArray, hive);
        QFETCH(int, line);
        StartFolder start;
        QVERIFY(start.ready());
        QVERIFY(WriteHive(hive));

        MessageBoxes boxes;
        QVERIFY(start.ShowGame());
        QCOMPARE(boxes.texts(),
                 QStringList{QStringLiteral("Settings file %1 is damaged at line %2.")
                                 .arg(start.hivePath())
                                 .arg(line)});
        QVERIFY(ReadHive() == hive);
    }

    // Settings that run out of memory at start-up are reported as any other failure, and the
    // game starts on the defaults, leaving the file as it is.
    void settingsOutOfMemory()
    {
#ifdef ADDRESS_SANITIZER
        QSKIP("The address space cannot be limited under AddressSanitizer");
#else
        // In a process of its own: memory that earlier tests freed would still be mapped here,
        // and the parse would fit in it.
        if (!qEnvironmentVariableIsSet("OUT_OF_MEMORY_CHILD")) {
            QProcess child;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert("OUT_OF_MEMORY_CHILD", "1");
            child.setProcessEnvironment(environment);
            child.setProcessChannelMode(QProcess::MergedChannels);
            child.start(QCoreApplication::applicationFilePath(), {"settingsOutOfMemory"});
            QVERIFY(child.waitForFinished(-1));
            QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                     child.readAll().constData());
            return;
        }
        StartFolder start;
        QVERIFY(start.ready());
        // Within the limits, and far more to parse than the room left beside its text.
        QByteArray hive = Header;
        for (int i = 0; i < 190'000; ++i)
            hive += "\"Value" + QByteArray::number(i) + "\"=\"" + QByteArray(60, 'v') + "\"\n";
        QVERIFY(WriteHive(hive));
        MessageBoxes boxes;
        rlimit old;
        QCOMPARE(getrlimit(RLIMIT_AS, &old), 0);
        const rlim_t taken = AddressSpace();
        QVERIFY(taken > 0);
        rlimit limited = old;
        limited.rlim_cur = taken + rlim_t(hive.size()) + 24 * 1024 * 1024;
        QCOMPARE(setrlimit(RLIMIT_AS, &limited), 0);
        const bool shown = start.ShowGame();
        QCOMPARE(setrlimit(RLIMIT_AS, &old), 0);
        QVERIFY(shown);
        QCOMPARE(boxes.texts(), QStringList{"std::bad_alloc."});
        QVERIFY(ReadHive() == hive);
#endif
    }

    // Another copy holding the settings while they lack a value: after a few seconds the game
    // says so and starts on the defaults, writing nothing.
    void settingsInUse()
    {
        StartFolder start;
        QVERIFY(start.ready());
        const QByteArray hive = Header + "\"InstDir\"=\"/elsewhere/\"\n";
        QVERIFY(WriteHive(hive));
        const int lock = ::open(qPrintable(start.hivePath() + ".lock"), O_RDWR | O_CREAT, 0666);
        QVERIFY(lock >= 0);
        QCOMPARE(::flock(lock, LOCK_EX | LOCK_NB), 0);
        MessageBoxes boxes;
        const bool shown = start.ShowGame();
        ::close(lock);
        QVERIFY(shown);
        QCOMPARE(
            boxes.texts(),
            QStringList{QStringLiteral("Settings file %1 is in use by another copy of the game.")
                            .arg(start.hivePath())});
        QVERIFY(ReadHive() == hive);
    }

    // A hive with keys 500 deep, within what a registry holds, reads and is written back whole.
    void deepKeys()
    {
        StartFolder start;
        QVERIFY(start.ready());
        const QByteArray deep =
            "[HKEY_LOCAL_MACHINE" + QByteArray("\\k").repeated(500) + "]\n\"V\"=\"deep\"\n";
        QVERIFY(WriteHive(Header + "\n" + deep));
        MessageBoxes boxes;
        TForm1 form;
        QCOMPARE(boxes.texts(), QStringList());
        QVERIFY(ReadHive().contains(deep));
    }
};

APPLICATION_TEST_MAIN(TestHostile)

#include "test_hostile.moc"
