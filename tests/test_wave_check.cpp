// The check of a wave file's header and length, without the audio output: what the header says,
// and what is refused before and after SDL decodes the sound.
#include "sound/WaveCheck.h"
#include "tools/WaveFile.h"

#include <QBuffer>
#include <QTest>
#include <QtEndian>
#include <SDL.h>

namespace
{

// A wave of dataBytes bytes of samples in the given format, its block alignment as given (for
// the compressed formats) or that of the samples.
QByteArray Wave(WaveFormat format, qint64 dataBytes, int blockAlign = 0)
{
    QByteArray wave = WaveFile(QByteArray(dataBytes, '\x40'), format);
    if (blockAlign)
        qToLittleEndian<quint16>(quint16(blockAlign), wave.data() + 32);
    return wave;
}

// The fmt chunk grown by its extension, whose sub-format is the given tag.
QByteArray Extensible(QByteArray wave, quint16 subFormat)
{
    QByteArray extension = QByteArray::fromHex("1600100003000000"
                                               "0000000000001000800000aa00389b71");
    qToLittleEndian<quint16>(subFormat, extension.data() + 8);
    wave.insert(36, extension);
    qToLittleEndian<quint32>(40, wave.data() + 16);
    qToLittleEndian<quint16>(0xFFFE, wave.data() + 20);
    return wave;
}

// 200 bytes of PCM in a data chunk that claims dataSize bytes.
QByteArray Claiming(quint32 dataSize)
{
    WaveFormat format;
    format.DataSize = dataSize;
    return WaveFile(QByteArray(200, '\x40'), format);
}

// The same wave without its RIFF header, beginning with "WAVE", which SDL's loader reads too.
QByteArray WithoutRiff(const QByteArray &wave)
{
    return wave.mid(8);
}

QString Check(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return CheckWave(buffer, QStringLiteral("s.wav"));
}

const QString TooLong = QStringLiteral("Sound file s.wav is too long: over 60 seconds or 32 MB");
const QString CutShort = QStringLiteral("Could not read chunk data");
const QString BlockAlignment = QStringLiteral("Unsupported block alignment");
const QString NoChannels = QStringLiteral("Invalid source channels"); // as SDL words it
const QString NoRiff = QStringLiteral("Sound file s.wav has no RIFF header");

} // namespace

class TestWaveCheck : public QObject
{
    Q_OBJECT

private slots:
    // The header's fields, found wherever the chunks stand.
    void header_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("tag");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("blockAlign");
        QTest::addColumn<int>("bits");
        QTest::addColumn<qint64>("dataLength");
        QTest::addColumn<bool>("present");
        QTest::addColumn<int>("form");
        const QByteArray pcm = Wave(WaveFormat(8000, 2, 16), 400);
        const int riff = int(WaveForm::Riff);
        const int none = int(WaveForm::None);
        QTest::newRow("PCM") << pcm << 1 << 2 << 8000 << 4 << 16 << qint64(400) << true << riff;
        QTest::newRow("extensible float")
            << Extensible(pcm, 3) << 3 << 2 << 8000 << 4 << 16 << qint64(400) << true << riff;
        QByteArray listFirst = pcm;
        listFirst.insert(36, QByteArray("LIST\x03\0\0\0abc\0", 12)); // padded to an even length
        QTest::newRow("odd chunk before the data")
            << listFirst << 1 << 2 << 8000 << 4 << 16 << qint64(400) << true << riff;
        QTest::newRow("no data chunk")
            << pcm.left(36) << 1 << 2 << 8000 << 4 << 16 << qint64(-1) << true << riff;
        QTest::newRow("not a RIFF file") << QByteArray("garbage, garbage and more garbage") << 0
                                         << 0 << 0 << 0 << 0 << qint64(-1) << true << none;
        QTest::newRow("RIFF in 8 bytes")
            << pcm.left(8) << 0 << 0 << 0 << 0 << 0 << qint64(-1) << true << none;
        QTest::newRow("without RIFF") << WithoutRiff(pcm) << 0 << 0 << 0 << 0 << 0 << qint64(-1)
                                      << true << int(WaveForm::WithoutRiff);
        QTest::newRow("WAVE in 7 bytes")
            << WithoutRiff(pcm).left(7) << 0 << 0 << 0 << 0 << 0 << qint64(-1) << true << none;
        QTest::newRow("data cut short")
            << pcm.chopped(1) << 1 << 2 << 8000 << 4 << 16 << qint64(-1) << false << riff;
        WaveFormat hugeFormat(8000, 2, 16);
        hugeFormat.FmtSize = 0xfffffff0;
        QTest::newRow("huge format chunk")
            << Wave(hugeFormat, 400) << 0 << 0 << 0 << 0 << 0 << qint64(-1) << false << riff;
    }
    void header()
    {
        QFETCH(QByteArray, bytes);
        QBuffer buffer;
        buffer.setData(bytes);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        const WaveHeader header = ReadWaveHeader(buffer);
        QTEST(int(header.Tag), "tag");
        QTEST(int(header.Channels), "channels");
        QTEST(int(header.Rate), "rate");
        QTEST(int(header.BlockAlign), "blockAlign");
        QTEST(int(header.Bits), "bits");
        QTEST(header.DataLength, "dataLength");
        QTEST(header.ChunksPresent, "present");
        QTEST(int(header.Form), "form");
    }

    // Refused from the header: chunks that claim more than the file holds, and a sound the header
    // promises over a minute or over 32 MB converted, in every format whose decoding is known,
    // and one that SDL could not convert for the output. What SDL's loader refuses is left to it.
    void checkWave_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("failure");
        QTest::newRow("a second of PCM") << Wave(WaveFormat(), 88200) << "";
        QTest::newRow("cut short") << Wave(WaveFormat(), 88200).chopped(1) << CutShort;
        QTest::newRow("60 s at 8 kHz") << Wave(WaveFormat(8000, 1, 8), 480000) << "";
        QTest::newRow("60 s and one sample at 8 kHz")
            << Wave(WaveFormat(8000, 1, 8), 480001) << TooLong;
        QTest::newRow("60 samples at 1 Hz") << Wave(WaveFormat(1, 1, 8), 60) << "";
        QTest::newRow("6000 samples at 1 Hz") << Wave(WaveFormat(1, 1, 8), 6000) << TooLong;
        QTest::newRow("61 samples of A-law at 1 Hz") << Wave(WaveFormat(1, 1, 8, 6), 61) << TooLong;
        QTest::newRow("61 s of extensible PCM")
            << Extensible(Wave(WaveFormat(1, 1, 8, 0xFFFE), 61), 1) << TooLong;
        // Stereo ADPCM waves at 44.1 kHz, 44100 blocks each. IMA: a block of (67 - 8) * 2 / 2 + 1
        // = 60 samples a channel, or of (68 - 8) * 2 / 2 + 1 = 61.
        QTest::newRow("IMA ADPCM, 60 s")
            << Wave(WaveFormat(44100, 2, 4, 0x11), 44100 * 67, 67) << "";
        QTest::newRow("IMA ADPCM, 61 s")
            << Wave(WaveFormat(44100, 2, 4, 0x11), 44100 * 68, 68) << TooLong;
        // MS: (72 - 14) * 2 / 2 + 2 = 60, or (73 - 14) * 2 / 2 + 2 = 61.
        QTest::newRow("MS ADPCM, 60 s") << Wave(WaveFormat(44100, 2, 4, 2), 44100 * 72, 72) << "";
        QTest::newRow("MS ADPCM, 61 s")
            << Wave(WaveFormat(44100, 2, 4, 2), 44100 * 73, 73) << TooLong;
        QTest::newRow("unknown format") << Wave(WaveFormat(1, 1, 8, 0x1234), 6000) << "";
        // Judged as SDL counts them: the frames by the block alignment, each with all its
        // channels, whatever the byte rate says. 24-bit samples in blocks smaller than a frame
        // would decode to many times the data (255 channels: over 1 GB from 1 MB).
        QTest::newRow("255 channels of 24 bits in blocks of 1")
            << Wave(WaveFormat(44100, 255, 24), 1 << 20, 1) << BlockAlignment;
        QTest::newRow("8 channels of 24 bits in blocks of 1")
            << Wave(WaveFormat(44100, 8, 24), 1 << 20, 1) << BlockAlignment;
        QTest::newRow("stereo 24 bits in blocks of 2")
            << Wave(WaveFormat(44100, 2, 24), 6000, 2) << BlockAlignment;
        QTest::newRow("255 channels of 24 bits")
            << Wave(WaveFormat(44100, 255, 24), 765 * 10) << NoChannels;
        QTest::newRow("9 channels") << Wave(WaveFormat(44100, 9, 16), 18 * 10) << NoChannels;
        QTest::newRow("9 channels in blocks of 2")
            << Wave(WaveFormat(44100, 9, 16), 18 * 10, 2) << NoChannels;
        // Other samples in smaller blocks come as the data holds them, frame by frame.
        QTest::newRow("40 s of 16-bit stereo in blocks of 2")
            << Wave(WaveFormat(44100, 2, 16), 44100 * 4 * 40, 2) << "";
        QTest::newRow("61 s of 16-bit stereo in blocks of 1")
            << Wave(WaveFormat(44100, 2, 16), 44100 * 4 * 61, 1) << TooLong;
        QByteArray byteRate = Wave(WaveFormat(8000, 1, 8), 480001);
        qToLittleEndian<quint32>(1, byteRate.data() + 28);
        QTest::newRow("a byte rate of 1, 60 s and one sample") << byteRate << TooLong;
        QTest::newRow("not a RIFF file") << QByteArray("garbage") << "";
        // SDL allocates a data chunk's claimed length before it reads the chunk. A file without
        // its RIFF header is read by SDL from other offsets: it is refused whatever it holds.
        QTest::newRow("data claiming 252 MB") << Claiming(252 << 20) << CutShort;
        QTest::newRow("data claiming 4 GB") << Claiming(0xffffffff) << CutShort;
        QTest::newRow("without RIFF, data claiming 252 MB")
            << WithoutRiff(Claiming(252 << 20)) << NoRiff;
        QTest::newRow("without RIFF, data claiming 4 GB")
            << WithoutRiff(Claiming(0xffffffff)) << NoRiff;
        QTest::newRow("without RIFF, 255 channels of 24 bits in blocks of 3")
            << WithoutRiff(Wave(WaveFormat(44100, 255, 24), 1 << 20, 3)) << NoRiff;
        QTest::newRow("without RIFF, a second of PCM")
            << WithoutRiff(Wave(WaveFormat(), 88200)) << NoRiff;
        QTest::newRow("RIFF without its form type") << Wave(WaveFormat(), 200).left(10) << "";
        QTest::newRow("WAVE in 7 bytes") << QByteArray("WAVEfmt") << "";
    }
    void checkWave()
    {
        QFETCH(QByteArray, bytes);
        QTEST(Check(bytes), "failure");
    }

    // The same limits on what SDL decoded.
    void checkDecoded_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("failure");
        QTest::newRow("60 s at 8 kHz") << 8000 << int(AUDIO_U8) << 1 << 480000 << "";
        QTest::newRow("60 s and one sample at 8 kHz")
            << 8000 << int(AUDIO_U8) << 1 << 480001 << TooLong;
        QTest::newRow("61 s, 16-bit stereo")
            << 44100 << int(AUDIO_S16SYS) << 2 << 44100 * 4 * 61 << TooLong;
        QTest::newRow("10 s at 192 kHz, 16-bit stereo")
            << 192000 << int(AUDIO_S16SYS) << 2 << 192000 * 4 * 10 << "";
        QTest::newRow("50 s at 192 kHz, 16-bit stereo: over 32 MB converted")
            << 192000 << int(AUDIO_S16SYS) << 2 << 192000 * 4 * 50 << TooLong;
        QTest::newRow("9 channels") << 44100 << int(AUDIO_S16SYS) << 9 << 18 * 10 << NoChannels;
    }
    void checkDecoded()
    {
        QFETCH(int, rate);
        QFETCH(int, format);
        QFETCH(int, channels);
        QFETCH(int, length);
        SDL_AudioSpec spec{};
        spec.freq = rate;
        spec.format = SDL_AudioFormat(format);
        spec.channels = Uint8(channels);
        QTEST(CheckDecodedWave(spec, quint32(length), QStringLiteral("s.wav")), "failure");
    }
};

QTEST_APPLESS_MAIN(TestWaveCheck)
#include "test_wave_check.moc"
