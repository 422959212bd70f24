#include "sound/WaveCheck.h"

#include <QIODevice>
#include <QtEndian>
#include <SDL.h>
#include <climits>
#include <optional>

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

QString TooLong(const QString &fileName)
{
    return QStringLiteral("Sound file %1 is too long: over 60 seconds or 32 MB").arg(fileName);
}

// Why length bytes of sound in format spec, as SDL decodes it, are refused, or "": SDL's own
// words when it cannot convert the format for the output, or over the limits. The frames are
// counted as the converter counts them, by the channels and the sample size.
QString Refusal(const SDL_AudioSpec &spec, double length, const QString &fileName)
{
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, OutputFormat.format,
                          OutputFormat.channels, OutputFormat.freq) < 0) {
        const QString text = QString::fromUtf8(SDL_GetError());
        return text.isEmpty() ? QStringLiteral("Unknown error code") : text;
    }
    const double seconds =
        length / (SDL_AUDIO_BITSIZE(spec.format) / 8 * spec.channels) / spec.freq;
    return seconds <= LongestSound && length * cvt.len_mult <= LargestConversion
               ? QString()
               : TooLong(fileName);
}

// What SDL's loader will decode the wave the header describes to: its format, and its length in
// bytes as SDL computes it. SDL counts the sample frames by the block alignment, whatever the
// channels and the sample size say, and gives each of them all its channels: a header with too
// small a block alignment decodes to many times its data. Nothing for a header that SDL refuses
// itself before it reads the data, or whose decoding is not known.
struct DecodedSound {
    SDL_AudioSpec Spec{};
    double Length = 0;
};
std::optional<DecodedSound> DecodedBySdl(const WaveHeader &header)
{
    if (header.DataLength < 0 || header.Channels == 0 || header.Channels > 255 ||
        header.Rate == 0 || header.Rate > INT_MAX || header.BlockAlign == 0)
        return std::nullopt;
    DecodedSound sound;
    sound.Spec.channels = Uint8(header.Channels);
    sound.Spec.freq = int(header.Rate);
    const qint64 channels = header.Channels;
    const qint64 blocks = header.DataLength / header.BlockAlign;
    switch (header.Tag) {
    case 1: // PCM; 24 bits a sample are decoded to 32
    case 3: // IEEE float
        if (header.Tag == 1 ? header.Bits % 8 != 0 || header.Bits == 0 || header.Bits > 32
                            : header.Bits != 32)
            return std::nullopt;
        if (channels * header.Bits % (header.BlockAlign * 8) != 0)
            return std::nullopt; // SDL: "Unsupported block alignment"
        sound.Spec.format = header.Tag == 3     ? AUDIO_F32SYS
                            : header.Bits == 8  ? AUDIO_U8
                            : header.Bits == 16 ? AUDIO_S16SYS
                                                : AUDIO_S32SYS;
        // A block a frame: 24-bit samples are widened to 4 bytes each, channel by channel, the
        // others are given as the data holds them.
        sound.Length =
            header.Bits == 24 ? double(blocks) * channels * 4 : double(blocks) * header.BlockAlign;
        return sound;
    case 6: // A-law
    case 7: // mu-law
        if (header.Bits != 8 || header.BlockAlign != header.Channels)
            return std::nullopt;
        sound.Spec.format = AUDIO_S16SYS;
        sound.Length = double(blocks) * channels * 2;
        return sound;
    case 2:    // MS ADPCM: a block header of 7 bytes and 2 samples a channel, then 4 bits a sample
    case 0x11: // IMA ADPCM: a block header of 4 bytes and 1 sample a channel, then 4 bits a sample
    {
        const qint64 headerBytes = (header.Tag == 2 ? 7 : 4) * channels;
        if (header.BlockAlign <= headerBytes)
            return std::nullopt;
        sound.Spec.format = AUDIO_S16SYS;
        const qint64 framesABlock =
            (header.BlockAlign - headerBytes) * 2 / channels + (header.Tag == 2 ? 2 : 1);
        sound.Length = double(blocks) * framesABlock * channels * 2;
        return sound;
    }
    default:
        return std::nullopt;
    }
}

} // namespace

WaveHeader ReadWaveHeader(QIODevice &file)
{
    WaveHeader header;
    char bytes[12];
    const qint64 start = file.seek(0) ? file.read(bytes, 12) : -1;
    // SDL reads the first 8 bytes as a chunk header, "RIFF" followed by its form type, or "WAVE".
    if (start >= 8 && QByteArray(bytes, 4) == "WAVE")
        header.Form = WaveForm::WithoutRiff;
    if (start != 12 || QByteArray(bytes, 4) != "RIFF")
        return header;
    header.Form = WaveForm::Riff;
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
    if (header.Form == WaveForm::WithoutRiff)
        return QStringLiteral("Sound file %1 has no RIFF header").arg(fileName);
    if (!header.ChunksPresent)
        return QStringLiteral("Could not read chunk data"); // as SDL words it
    const std::optional<DecodedSound> sound = DecodedBySdl(header);
    if (!sound)
        return {};
    // SDL widens 24-bit samples to 32 bits for every channel of every block: with blocks smaller
    // than the frames, it reads past the data into memory never written, and would play that.
    if (header.Tag == 1 && header.Bits == 24 && header.BlockAlign != header.Channels * 3)
        return QStringLiteral("Unsupported block alignment"); // as SDL words it
    return Refusal(sound->Spec, sound->Length, fileName);
}

QString CheckDecodedWave(const SDL_AudioSpec &spec, quint32 length, const QString &fileName)
{
    return Refusal(spec, length, fileName);
}
