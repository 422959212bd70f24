#pragma once

#include <QByteArray>
#include <optional>

// The header of a wave file. By default it describes the samples as they are; a broken file is
// made by giving a field what it should not hold.
struct WaveFormat {
    WaveFormat(quint32 rate = 44100, quint16 channels = 1, quint16 bits = 16, quint16 tag = 1)
        : Tag(tag), Channels(channels), Rate(rate), Bits(bits)
    {
    }
    quint16 Tag; // 1: PCM
    quint16 Channels;
    quint32 Rate;
    quint16 Bits;
    // The chunk sizes the header claims, when not the true ones.
    std::optional<quint32> RiffSize;
    std::optional<quint32> FmtSize;
    std::optional<quint32> DataSize;
};

// The bytes of a RIFF wave file: its header, a 16-byte "fmt " chunk and a "data" chunk holding
// the samples as given. Used by the sound generator, the tests and the fuzzing seeds alike.
QByteArray WaveFile(const QByteArray &samples, const WaveFormat &format = {});
