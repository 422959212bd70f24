// Sound: what the game really plays, heard through SDL's disk audio driver, which writes the
// output's samples to a file at the pace a sound card would play them.
#include "game/MainForm.h"
#include "platform/PlatformError.h"
#include "skins/PictureControl.h"
#include "store/FEnterName6.h"
#include "tests/BoardPositions.h"
#include "tests/HiveFiles.h"
#include "tests/ModalAnswers.h"
#include "tests/StartFolder.h"
#include "tests/TestFiles.h"
#include "tests/TestMain.h"
#include "tools/WaveFile.h"

#include <QAction>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QRandomGenerator>
#include <QtEndian>
#include <sys/resource.h>

namespace
{

constexpr int Rate = 44100; // the output: 16-bit mono samples at 44.1 kHz
constexpr int BytesPerSecond = Rate * 2;

// A test sound of the given length: 16-bit mono samples at the output's rate, which so reach the
// output unchanged. Each seed gives a pattern of its own that never holds a zero (silence).
QByteArray Pattern(quint32 seed, double seconds)
{
    QRandomGenerator random(seed);
    QByteArray samples;
    for (int i = 0; i < int(seconds * Rate); ++i) {
        const qint16 sample = qint16(random.bounded(1000, 30000));
        samples.append(reinterpret_cast<const char *>(&sample), 2);
    }
    return samples;
}

[[nodiscard]] bool WriteWave(const QString &file, const QByteArray &data, int rate = Rate,
                             int channels = 1, int bits = 16)
{
    return WriteFile(file, WaveFile(data, WaveFormat(rate, channels, bits)));
}

// The start folder's sounds are replaced by test patterns. Gives the sound written, or nothing
// when it could not be written.
QByteArray Install(const StartFolder &start, const char *name, quint32 seed, double seconds)
{
    const QByteArray sound = Pattern(seed, seconds);
    return WriteWave(start.path() + "/sound/" + name, sound) ? sound : QByteArray();
}

// What the output plays from the moment a Heard is made. The device's buffer and the file's own
// buffer hold back up to 8 KB of output, which each wait allows for.
class Heard
{
public:
    static inline QString File;

    // Starts once what earlier tests left in the device's buffers has been written.
    Heard()
    {
        WaitForOutput(Size() + 8192);
        From = Size();
    }
    // Lets the output run on for the given time, then gives all it played since the start.
    QByteArray After(double seconds) const
    {
        WaitForOutput(Size() + qint64(seconds * BytesPerSecond) + 8192);
        QFile file(File);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        file.seek(From);
        return file.readAll();
    }

private:
    static qint64 Size() { return QFileInfo(File).size(); }
    static void WaitForOutput(qint64 size)
    {
        QDeadlineTimer deadline(30'000);
        while (Size() < size && !deadline.hasExpired())
            QTest::qWait(10);
    }
    qint64 From = 0;
};

// How often the sound starts in what was played, and how often it was played whole.
int Starts(const QByteArray &played, const QByteArray &sound)
{
    return played.count(sound.left(128));
}
int Wholes(const QByteArray &played, const QByteArray &sound)
{
    return played.count(sound);
}

void Press(TForm1 &form, Qt::Key key)
{
    QTest::keyClick(form.windowHandle(), key);
}

QString MuteCaption(const TForm1 &form)
{
    return form.findChild<QAction *>("N9")->text();
}

// The text the media player's Open raises for file, or "" when it raises nothing.
QString OpenFailure(MediaPlayer &player, const QString &file)
{
    player.FileName = file;
    try {
        player.Open();
    } catch (const EPlatformError &e) {
        return e.text();
    }
    return {};
}

// The text the media player's Play raises, or "" when it raises nothing.
QString PlayFailure(MediaPlayer &player)
{
    try {
        player.Play();
    } catch (const EPlatformError &e) {
        return e.text();
    }
    return {};
}

} // namespace

class TestSound : public QObject
{
    Q_OBJECT

    QTemporaryDir Output;

private slots:
    void initTestCase()
    {
        qputenv("SDL_AUDIODRIVER", "disk");
        Heard::File = Output.filePath("output.raw");
        qputenv("SDL_DISKAUDIOFILE", Heard::File.toUtf8());
        MediaPlayer first; // opens the output, beside whatever the program does meanwhile
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(Heard::File), 30000);
    }

    // The first move plays the move sound; quick moves after it let it play on, and a move after
    // it has ended plays it again from its start. Start-up plays nothing.
    void moveSound()
    {
        StartFolder start;
        QVERIFY(start.ready());
        const QByteArray shh = Install(start, "shh.wav", 1, 0.6);
        QVERIFY(!shh.isEmpty());
        Heard heard;
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        QCOMPARE(Starts(heard.After(0.3), shh), 0);

        StartGameAt(form, BlankIn(6));
        for (Qt::Key key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Left, Qt::Key_Right, Qt::Key_Up})
            Press(form, key);
        QCOMPARE(form.MoveCount(), 5);
        QByteArray played = heard.After(0.8);
        QCOMPARE(Starts(played, shh), 1);
        QCOMPARE(Wholes(played, shh), 1);

        Press(form, Qt::Key_Down);
        played = heard.After(0.8);
        QCOMPARE(Starts(played, shh), 2);
        QCOMPARE(Wholes(played, shh), 2);
    }

    // A shuffle's many moves are heard as the move sound played through, never cut short.
    void shuffle()
    {
        StartFolder start;
        QVERIFY(start.ready());
        const QByteArray shh = Install(start, "shh.wav", 2, 0.2);
        QVERIFY(!shh.isEmpty());
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        Heard heard;
        Press(form, Qt::Key_F2);
        QCOMPARE(form.GameActive(), 1);
        const QByteArray played = heard.After(0.4);
        QVERIFY(Starts(played, shh) >= 1);
        QCOMPARE(Wholes(played, shh), Starts(played, shh));
    }

    // The solve sounds the fanfare, which cuts off the move sound; a New game then cuts off the
    // fanfare and its shuffle plays the move sound again.
    void fanfare()
    {
        StartFolder start;
        QVERIFY(start.ready());
        QVERIFY(ForbidRecords());
        const QByteArray shh = Install(start, "shh.wav", 3, 0.5);
        const QByteArray truba = Install(start, "truba.wav", 4, 1.0);
        QVERIFY(!shh.isEmpty() && !truba.isEmpty());
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        Press(form, Qt::Key_F2);
        Heard().After(0.7); // the shuffle's sound ends
        form.ShowPosition(BlankIn(15));
        Heard heard;
        Press(form, Qt::Key_Left); // starts the move sound and solves
        // The win picture comes once the solving tile has arrived.
        QTRY_VERIFY(form.findChild<PictureControl *>("Image17")->isVisible());
        QByteArray played = heard.After(1.2);
        QCOMPARE(Wholes(played, shh), 0);
        QCOMPARE(Wholes(played, truba), 1);

        Press(form, Qt::Key_F2);
        form.ShowPosition(BlankIn(15));
        Heard again;
        Press(form, Qt::Key_Left);
        // The fanfare plays for a moment.
        QTRY_VERIFY_WITH_TIMEOUT(Starts(again.After(0), truba) == 1, 30'000);
        Press(form, Qt::Key_F2);
        played = again.After(1.0);
        QCOMPARE(Starts(played, truba), 1);
        QCOMPARE(Wholes(played, truba), 0);
        QVERIFY(played.indexOf(shh) > played.indexOf(truba.left(128)));
    }

    // A wave without samples opens and plays nothing, whatever its format.
    void emptyWave()
    {
        StartFolder start;
        QVERIFY(start.ready());
        QVERIFY(WriteWave(start.path() + "/sound/empty.wav", QByteArray(), 8000, 1, 8));
        MediaPlayer player;
        player.FileName = start.path() + "/sound/empty.wav";
        player.Open();
        QCOMPARE(PlayFailure(player), QString());
    }

    // A sound longer than a minute, or whose conversion for the output would take over 32 MB, is
    // refused before it is converted: at 1 Hz a few kilobytes would convert to gigabytes. A
    // minute exactly plays.
    void soundLength_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("frames");
        QTest::addColumn<bool>("refused");
        QTest::newRow("60 s at 8 kHz") << 8000 << 1 << 8 << 480000 << false;
        QTest::newRow("60 s and one sample at 8 kHz") << 8000 << 1 << 8 << 480001 << true;
        QTest::newRow("60 s, 16-bit stereo") << 44100 << 2 << 16 << 2646000 << false;
        QTest::newRow("61 s, 16-bit stereo") << 44100 << 2 << 16 << 2690100 << true;
        QTest::newRow("60 samples at 1 Hz") << 1 << 1 << 8 << 60 << false;
        QTest::newRow("6000 samples at 1 Hz") << 1 << 1 << 8 << 6000 << true;
        QTest::newRow("10 s at 192 kHz, 16-bit stereo") << 192000 << 2 << 16 << 1920000 << false;
        QTest::newRow("50 s at 192 kHz, 16-bit stereo") << 192000 << 2 << 16 << 9600000 << true;
    }
    void soundLength()
    {
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(int, bits);
        QFETCH(int, frames);
        QFETCH(bool, refused);
        StartFolder start;
        QVERIFY(start.ready());
        const QString file = start.path() + "/sound/long.wav";
        QVERIFY(WriteWave(file, QByteArray(frames * channels * bits / 8, '\x40'), rate, channels,
                          bits));
        MediaPlayer player;
        QCOMPARE(OpenFailure(player, file),
                 refused ? "Sound file " + file + " is too long: over 60 seconds or 32 MB" : "");
        QCOMPARE(PlayFailure(player), refused ? "No MCI device open" : "");
    }

    // A sound whose header promises more than the limits is refused from its header, its data
    // never read: a 1 GB wave (101 minutes of 16-bit stereo, a sparse file) leaves the process's
    // peak memory where it was, in every format SDL reads.
    void longSoundFromItsHeader_data()
    {
        QTest::addColumn<int>("tag");
        QTest::addColumn<int>("bits");
        QTest::newRow("PCM") << 1 << 16;
        QTest::newRow("float") << 3 << 32;
        QTest::newRow("mu-law") << 7 << 8;
        QTest::newRow("extensible PCM") << 0xFFFE << 16;
    }
    void longSoundFromItsHeader()
    {
        QFETCH(int, tag);
        QFETCH(int, bits);
        QTemporaryDir folder;
        const QString file = folder.filePath("shh.wav");
        QByteArray wave = WaveFile(QByteArray(), WaveFormat(44100, 2, quint16(bits), quint16(tag)));
        if (tag == 0xFFFE) { // the fmt chunk grows by its extension, naming PCM
            wave.insert(36, QByteArray::fromHex("1600100003000000"
                                                "0100000000001000800000aa00389b71"));
            wave[16] = 40;
            wave[20] = char(0xFE);
            wave[21] = char(0xFF);
        }
        const qint64 data = qint64(1) << 30;
        qToLittleEndian<quint32>(quint32(data), wave.data() + wave.size() - 4);
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        QCOMPARE(out.write(wave), wave.size());
        QVERIFY(out.resize(wave.size() + data));
        out.close();

        rusage before;
        getrusage(RUSAGE_SELF, &before);
        MediaPlayer player;
        QCOMPARE(OpenFailure(player, file),
                 "Sound file " + file + " is too long: over 60 seconds or 32 MB");
        rusage after;
        getrusage(RUSAGE_SELF, &after);
        QVERIFY2(after.ru_maxrss - before.ru_maxrss < 100 * 1024,
                 qPrintable(QString::number(after.ru_maxrss - before.ru_maxrss)));
    }

    // A solve that wins a place: the record sound cuts the fanfare off at once and is playing
    // by the time the name is asked.
    void recordSound()
    {
        StartFolder start;
        QVERIFY(start.ready());
        const QByteArray truba = Install(start, "truba.wav", 8, 1.0);
        const QByteArray finish = Install(start, "finish.wav", 9, 1.0);
        QVERIFY(!truba.isEmpty() && !finish.isEmpty());
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        Press(form, Qt::Key_F2);
        Heard().After(0.7);
        form.ShowPosition(BlankIn(15));
        Heard heard;
        QByteArray playedBeforeTheName;
        ModalAnswers<TForm6> names([&](TForm6 *window) {
            playedBeforeTheName = heard.After(0.2);
            QTest::keyClick(window->windowHandle(), Qt::Key_Return);
        });
        Press(form, Qt::Key_Left);
        QCOMPARE(names.Count, 1);
        QCOMPARE(Starts(playedBeforeTheName, finish), 1);
        const QByteArray played = heard.After(1.2);
        QCOMPARE(Wholes(played, finish), 1);
        QCOMPARE(Wholes(played, truba), 0);
    }

    // Muting lets a playing sound finish and then nothing plays, the shuffle included; turning
    // sound on plays nothing by itself. The choice is never stored: every start has sound on.
    void mute()
    {
        StartFolder start;
        QVERIFY(start.ready());
        QVERIFY(ForbidRecords());
        const QByteArray shh = Install(start, "shh.wav", 5, 0.4);
        const QByteArray truba = Install(start, "truba.wav", 6, 0.3);
        QVERIFY(!shh.isEmpty() && !truba.isEmpty());
        {
            QVERIFY(start.ShowGame());
            TForm1 &form = start.game();
            const QByteArray hive = ReadHive();
            QCOMPARE(MuteCaption(form), QStringLiteral("Выключить звук"));
            Press(form, Qt::Key_F2);
            Heard().After(0.5); // the shuffle's sound ends

            Heard heard;
            form.ShowPosition(BlankIn(6));
            Press(form, Qt::Key_Left);
            Press(form, Qt::Key_F3);
            QCOMPARE(form.SoundOff, 1);
            QCOMPARE(MuteCaption(form), QStringLiteral("Включить звук"));
            Press(form, Qt::Key_Right);
            heard.After(0.6);
            Press(form, Qt::Key_Left);
            Press(form, Qt::Key_F2);
            form.ShowPosition(BlankIn(15));
            Press(form, Qt::Key_Left); // the fanfare is loaded but not played
            // The win picture comes once the solving tile has arrived.
            QTRY_VERIFY(form.findChild<PictureControl *>("Image17")->isVisible());
            QByteArray played = heard.After(0.6);
            QCOMPARE(Starts(played, shh), 1);
            QCOMPARE(Wholes(played, shh), 1);
            QCOMPARE(Starts(played, truba), 0);

            Heard unmuted;
            Press(form, Qt::Key_F3);
            QCOMPARE(form.SoundOff, 0);
            QCOMPARE(MuteCaption(form), QStringLiteral("Выключить звук"));
            QCOMPARE(Starts(unmuted.After(0.3), truba), 0);
            Press(form, Qt::Key_F2);
            played = unmuted.After(0.6);
            QVERIFY(Wholes(played, shh) >= 1);
            QCOMPARE(Starts(played, truba), 0);

            Press(form, Qt::Key_F3);
            QCOMPARE(ReadHive(), hive);
        }
        TForm1 next;
        QCOMPARE(next.SoundOff, 0);
        QCOMPARE(MuteCaption(next), QStringLiteral("Выключить звук"));
    }

    // Without the move sound start-up stops before the tiles, and every New game reports it
    // again and starts no game, muted or not. The path is the stored folder, then "sound/", then
    // the name, as they stand.
    void missingMoveSound_data()
    {
        QTest::addColumn<QString>("instDir");
        QTest::addColumn<QString>("opened");
        QTest::newRow("file missing") << "START/"
                                      << "START/sound/shh.wav";
        QTest::newRow("folder with a backslash") << "START\\\\"
                                                 << "START\\sound/shh.wav";
    }
    void missingMoveSound()
    {
        QFETCH(QString, instDir);
        QFETCH(QString, opened);
        StartFolder start;
        QVERIFY(start.ready());
        QVERIFY(QFile::remove(start.path() + "/sound/shh.wav"));
        QVERIFY(WriteHive("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Brelkon]\n\"InstDir\"=\"" +
                          instDir.replace("START", start.path()).toUtf8() + "\"\n"));
        const QString message = "Couldn't open " + opened.replace("START", start.path()) + ".";

        MessageBoxes boxes;
        TForm1 form;
        QCOMPARE(boxes.texts(), QStringList{message});
        for (int c = 1; c <= 16; ++c)
            QVERIFY(form.Cell(c)->picture().isNull());
        QCOMPARE(form.EmptyCell(), 16);
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        for (Qt::Key key : {Qt::Key_F2, Qt::Key_F3, Qt::Key_F2}) {
            Press(form, key);
            form.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&form));
        }
        QCOMPARE(form.SoundOff, 1);
        QCOMPARE(boxes.texts(), QStringList({message, message, message}));
        QCOMPARE(form.GameActive(), 0);
        QCOMPARE(form.EmptyCell(), 16);
        QVERIFY(!form.findChild<QTimer *>("Timer1")->isActive());
        // A failed load leaves nothing open.
        QCOMPARE(PlayFailure(form.MediaPlayer1), QStringLiteral("No MCI device open"));
    }

    // Without the fanfare the end of game stops after the final status line, muted or not, and
    // nothing plays: the failed load has stopped the solving move's sound too.
    void missingFanfare_data()
    {
        QTest::addColumn<bool>("muted");
        QTest::newRow("sound on") << false;
        QTest::newRow("muted") << true;
    }
    void missingFanfare()
    {
        QFETCH(bool, muted);
        StartFolder start;
        QVERIFY(start.ready());
        const QByteArray shh = Install(start, "shh.wav", 7, 0.5);
        QVERIFY(!shh.isEmpty());
        QVERIFY(QFile::remove(start.path() + "/sound/truba.wav"));
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        if (muted)
            Press(form, Qt::Key_F3);
        Press(form, Qt::Key_F2);
        Heard().After(0.6); // the shuffle's sound ends
        form.ShowPosition(BlankIn(15, 4));
        Heard heard;
        MessageBoxes boxes;
        Press(form, Qt::Key_Left);
        QCOMPARE(boxes.texts(), QStringList{"Couldn't open " + start.path() + "/sound/truba.wav."});
        for (int c = 1; c <= 16; ++c)
            QVERIFY(form.Cell(c)->isHidden());
        QVERIFY(form.findChild<PictureControl *>("Image17")->isVisible());
        QVERIFY(form.findChild<QLabel *>("StatusPanel")->text().endsWith("Количество ходов: 5"));
        QCOMPARE(Wholes(heard.After(0.6), shh), 0);
        QCOMPARE(PlayFailure(form.MediaPlayer1), QStringLiteral("No MCI device open"));
    }

    // A file that is no playable wave is reported in the audio library's words and leaves nothing
    // open; the next good file opens and plays.
    void badFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << QByteArray() << "Could not read RIFF header";
        QTest::newRow("not a wave") << QByteArray("garbage, garbage and more garbage")
                                    << "Could not find RIFF or WAVE identifiers (not a Waveform "
                                       "file)";
        QTest::newRow("header only")
            << QByteArray("RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x44\xac\0\0\x88\x58\x01\0"
                          "\x02\0\x10\0",
                          36)
            << "Missing data chunk in WAVE file";
    }
    void badFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        QTemporaryDir folder;
        MediaPlayer player;
        QCOMPARE(PlayFailure(player), QStringLiteral("No MCI device open"));

        const QByteArray good = Pattern(8, 0.2);
        QVERIFY(WriteWave(folder.filePath("good.wav"), good));
        player.FileName = folder.filePath("good.wav");
        player.Open();
        QFile bad(folder.filePath("bad.wav"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write(content);
        bad.close();
        QCOMPARE(OpenFailure(player, bad.fileName()), message);
        QCOMPARE(PlayFailure(player), QStringLiteral("No MCI device open"));

        Heard heard;
        player.FileName = folder.filePath("good.wav");
        player.Open();
        QCOMPARE(PlayFailure(player), QString());
        QCOMPARE(Wholes(heard.After(0.4), good), 1);
    }

    // A sound in another format is converted to the output's: a steady level plays at its level
    // and for its length.
    void conversion_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("level");
        QTest::newRow("8-bit stereo at 22.05 kHz") << 22050 << 2 << 8 << 18432;
        QTest::newRow("16-bit mono at 48 kHz") << 48000 << 1 << 16 << 12000;
    }
    void conversion()
    {
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(int, bits);
        QFETCH(int, level);
        QTemporaryDir folder;
        const double seconds = 0.2;
        QByteArray data;
        for (int i = 0; i < int(seconds * rate) * channels; ++i) {
            if (bits == 8) {
                data.append(char(128 + level / 256));
            } else {
                const qint16 sample = qint16(level);
                data.append(reinterpret_cast<const char *>(&sample), 2);
            }
        }
        QVERIFY(WriteWave(folder.filePath("steady.wav"), data, rate, channels, bits));
        MediaPlayer player;
        player.FileName = folder.filePath("steady.wav");
        player.Open();
        Heard heard;
        player.Play();
        const QByteArray played = heard.After(0.4);
        int atLevel = 0;
        for (qsizetype i = 0; i + 1 < played.size(); i += 2) {
            const qint16 sample = qint16(quint8(played[i]) | quint8(played[i + 1]) << 8);
            atLevel += qAbs(sample - level) < level / 50;
        }
        QVERIFY2(qAbs(atLevel - seconds * Rate) < seconds * Rate / 20,
                 qPrintable(QString::number(atLevel)));
    }
};

APPLICATION_TEST_MAIN(TestSound)
#include "test_sound.moc"
