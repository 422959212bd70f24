#include "WaveCheck.h"

#include <QIODevice>
#include <QtEndian>
#include <SDL.h>
#include <climits>

const SDL_AudioSpec OutputFormat = [] {
    SDL_AudioSpec format{};
    format.freq = 44100;
    format.format = AUDIO_S16SYS;
    format.channels = 1;
    format.samples = 1024;
    return format;
}();

namespace
{

// The longest sound, in seconds, and the most memory its conversion for the output may take: a
// tiny wave at 1 Hz would convert to gigabytes, a minute at a high rate to hundreds of megabytes.
constexpr double LongestSound = 60;
constexpr double LargestConversion = 32 << 20;

// Whether length bytes of sound in format spec, as SDL decodes it, are within the limits.
bool WithinLimits(const SDL_AudioSpec &spec, double length)
{
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, OutputFormat.format,
                          OutputFormat.channels, OutputFormat.freq) < 0)
        return true; // SDL says what is wrong
    const double seconds =
        length / (SDL_AUDIO_BITSIZE(spec.format) / 8 * spec.channels) / spec.freq;
    return seconds <= LongestSound && length * cvt.len_mult <= LargestConversion;
}

// Whether the sound the header promises is within the limits: its whole sample frames, at the
// least, in the format SDL decodes them to. A header SDL would refuse passes.
bool PromiseWithinLimits(const WaveHeader &header)
{
    if (header.DataLength < 0 || header.Channels == 0 || header.Rate == 0)
        return true;
    const qint64 channels = header.Channels;
    if (channels > 255)
        return true;
    SDL_AudioSpec spec{};
    spec.channels = Uint8(channels);
    spec.freq = int(qMin<quint32>(header.Rate, INT_MAX));
    qint64 frames = 0;
    switch (header.Tag) {
    case 1: // PCM; 24 bits a sample are decoded to 32
    case 3: // IEEE float
        if (header.Bits == 0 || header.Bits % 8 != 0 || header.Bits > 32)
            return true;
        spec.format = header.Tag == 3     ? AUDIO_F32SYS
                      : header.Bits == 8  ? AUDIO_U8
                      : header.Bits == 16 ? AUDIO_S16SYS
                                          : AUDIO_S32SYS;
        frames = header.DataLength / (channels * header.Bits / 8);
        break;
    case 6: // A-law
    case 7: // mu-law
        spec.format = AUDIO_S16SYS;
        frames = header.DataLength / channels;
        break;
    case 2:    // MS ADPCM: a block header of 7 bytes and 2 samples a channel, then 4 bits a sample
    case 0x11: // IMA ADPCM: a block header of 4 bytes and 1 sample a channel, then 4 bits a sample
    {
        const qint64 headerBytes = (header.Tag == 2 ? 7 : 4) * channels;
        if (header.BlockAlign <= headerBytes)
            return true;
        spec.format = AUDIO_S16SYS;
        frames = header.DataLength / header.BlockAlign *
                 ((header.BlockAlign - headerBytes) * 2 / channels + (header.Tag == 2 ? 2 : 1));
        break;
    }
    default:
        return true;
    }
    return WithinLimits(spec, double(frames) * channels * SDL_AUDIO_BITSIZE(spec.format) / 8);
}

QString TooLong(const QString &fileName)
{
    return QStringLiteral("Sound file %1 is too long: over 60 seconds or 32 MB").arg(fileName);
}

} // namespace

WaveHeader ReadWaveHeader(QIODevice &file)
{
    WaveHeader header;
    char bytes[12];
    if (!file.seek(0) || file.read(bytes, 12) != 12 || !QByteArray(bytes, 4).startsWith("RIFF"))
        return header;
    const qint64 size = file.size();
    qint64 pos = 12;
    bool formatSeen = false;
    while (file.read(bytes, 8) == 8) {
        const quint32 length = qFromLittleEndian<quint32>(bytes + 4);
        pos += 8;
        if (length > size - pos) {
            header.ChunksPresent = false;
            return header;
        }
        const QByteArray id(bytes, 4);
        const QByteArray format =
            id == "fmt " && !formatSeen ? file.read(qMin<quint32>(length, 26)) : QByteArray();
        if (format.size() >= 16) {
            formatSeen = true;
            const auto u16 = [&](int at) {
                return qFromLittleEndian<quint16>(format.constData() + at);
            };
            header.Tag = u16(0);
            header.Channels = u16(2);
            header.Rate = qFromLittleEndian<quint32>(format.constData() + 4);
            header.BlockAlign = u16(12);
            header.Bits = u16(14);
            if (header.Tag == 0xFFFE && format.size() >= 26) // the sub-format's tag
                header.Tag = u16(24);
        } else if (id == "data" && header.DataLength < 0) {
            header.DataLength = length;
        }
        pos += length + (length & 1); // a chunk of odd length is padded, maybe not at the end
        if (pos >= size || !file.seek(pos))
            break;
    }
    return header;
}

QString CheckWave(QIODevice &file, const QString &fileName)
{
    const WaveHeader header = ReadWaveHeader(file);
    if (!header.ChunksPresent)
        return QStringLiteral("Could not read chunk data"); // as SDL words it
    if (!PromiseWithinLimits(header))
        return TooLong(fileName);
    return {};
}

QString CheckDecodedWave(const SDL_AudioSpec &spec, quint32 length, const QString &fileName)
{
    return WithinLimits(spec, length) ? QString() : TooLong(fileName);
}
