#pragma once

#include <QString>

class QIODevice;
struct SDL_AudioSpec;

// What the program checks of a wave file before and after SDL decodes it, apart from playing it:
// SDL allocates the size a chunk claims before it reads the chunk, plays a wave cut short as far
// as it goes, and converts a tiny wave at 1 Hz to gigabytes for the output.

// The format of the game's own sounds, which so play unconverted; every sound is converted to it.
// SDL adapts it to the hardware itself.
extern const SDL_AudioSpec OutputFormat;

// How a file begins, as SDL's loader tells a wave by its first bytes: a RIFF header; "WAVE"
// without one, which SDL reads too, from other offsets and with no length to bound its chunks;
// or neither, or too short to tell, which SDL refuses before it allocates anything.
enum class WaveForm { Riff, WithoutRiff, None };

// What a wave's header says of it: its form, its "fmt " chunk's first fields (with an extensible
// format's sub-format as its tag) and the length of its data.
struct WaveHeader {
    WaveForm Form = WaveForm::None;
    quint16 Tag = 0;
    quint16 Channels = 0;
    quint32 Rate = 0;
    quint16 BlockAlign = 0;
    quint16 Bits = 0;
    qint64 DataLength = -1;    // -1: no data chunk
    bool ChunksPresent = true; // false: the file holds less than its chunks claim
};

// Reads the headers of the chunks of the wave in file, from its start, without their data. Only a
// RIFF file's chunks are read; of another file only its form is told.
WaveHeader ReadWaveHeader(QIODevice &file);

// Why the wave in file is refused from its header alone, before its data is read, or "": "Sound
// file %s has no RIFF header" for a file that begins with "WAVE" (SDL would read it too, from
// other offsets, where this check does not follow it), "Could not read chunk data"
// (as SDL words it) when the file holds less than its chunks claim, which SDL would allocate,
// "Unsupported block alignment" for 24-bit samples in blocks smaller than their frames, SDL's
// own words (such as "Invalid source channels") when the sound SDL would decode cannot be
// converted for the output, and "Sound file %s is too long: over 60 seconds or 32 MB" when it is
// over the limits. The sound is judged as SDL's loader and converter will count it, whatever the
// header's block alignment and byte rate say. A header that SDL's loader would refuse passes,
// for SDL to say what is wrong with it.
QString CheckWave(QIODevice &file, const QString &fileName);

// The same refusals of the sound as SDL decoded it, length bytes in format spec: the header may
// have promised less than SDL found. "" when it can be converted and is within the limits.
QString CheckDecodedWave(const SDL_AudioSpec &spec, quint32 length, const QString &fileName);
