#include "tools/WaveFile.h"

QByteArray WaveFile(const QByteArray &samples, const WaveFormat &format)
{
    QByteArray wave;
    const auto put = [&wave](quint32 value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            wave.append(char(value >> (8 * i)));
    };
    const quint32 frameBytes = format.Channels * format.Bits / 8;
    wave.append("RIFF");
    // 36 counts the header bytes after this field: 4 for "WAVE", 24 for the "fmt " chunk, 8 to
    // open "data".
    put(format.RiffSize.value_or(36 + samples.size()), 4);
    wave.append("WAVEfmt ");
    put(format.FmtSize.value_or(16), 4);
    put(format.Tag, 2);
    put(format.Channels, 2);
    put(format.Rate, 4);
    put(format.Rate * frameBytes, 4);
    put(frameBytes, 2);
    put(format.Bits, 2);
    wave.append("data");
    put(format.DataSize.value_or(samples.size()), 4);
    return wave + samples;
}
