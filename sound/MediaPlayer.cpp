#include "MediaPlayer.h"

#include "PlatformError.h"
#include "RegularFile.h"

#include <QFile>
#include <QtEndian>
#include <SDL.h>
#include <climits>
#include <cstdio>
#include <dlfcn.h>
#include <future>

namespace
{

// The format of the game's own sounds, which so play unconverted; every sound is converted to it.
// SDL adapts it to the hardware itself.
const SDL_AudioSpec OutputFormat = [] {
    SDL_AudioSpec format{};
    format.freq = 44100;
    format.format = AUDIO_S16SYS;
    format.channels = 1;
    format.samples = 1024;
    return format;
}();

void IgnoreAlsaError(const char *, int, const char *, int, const char *, ...) {}

// ALSA prints every step of its probing that fails (no sound card, no such device) to the
// terminal; on a machine without sound the game plays silently and says nothing.
void SilenceAlsa()
{
    using ErrorHandler = void (*)(const char *, int, const char *, int, const char *, ...);
    if (void *alsa = dlopen("libasound.so.2", RTLD_NOW)) {
        if (auto setHandler =
                reinterpret_cast<int (*)(ErrorHandler)>(dlsym(alsa, "snd_lib_error_set_handler")))
            setHandler(IgnoreAlsaError);
    }
}

// The process's one audio output. It outlives every player: the dummy driver allows one open
// device only, and main windows may come and go within one process. Opening the device probes
// the sound server or the hardware, which takes a while: it runs on a thread of its own from the
// first player's creation on, beside the start of the window, and is waited for only when a
// sound is played or stopped.
class AudioOutput
{
public:
    static AudioOutput &Instance()
    {
        static AudioOutput output;
        return output;
    }

    // 0 when there is no output device: sounds go nowhere.
    SDL_AudioDeviceID Device() const { return Opened.get(); }

private:
    AudioOutput() : Opened(std::async(std::launch::async, Open).share()) {}
    ~AudioOutput()
    {
        if (Device() != 0)
            SDL_CloseAudioDevice(Device());
        SDL_Quit();
    }

    static SDL_AudioDeviceID Open()
    {
        SilenceAlsa();
        // Otherwise SDL takes SIGINT and SIGTERM for its own event queue, which nothing reads,
        // and the program no longer ends on Ctrl+C or kill.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return 0;
        const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &OutputFormat, nullptr, 0);
        if (device != 0)
            SDL_PauseAudioDevice(device, 0); // a device opens paused
        return device;
    }

    std::shared_future<SDL_AudioDeviceID> Opened;
};

[[noreturn]] void RaiseAudioError()
{
    const QString text = QString::fromUtf8(SDL_GetError());
    throw EPlatformError(text.isEmpty() ? QStringLiteral("Unknown error code") : text);
}

// What a wave's header says of it: its "fmt " chunk's first fields (with an extensible format's
// sub-format as its tag) and the length of its data.
struct WaveHeader {
    quint16 Tag = 0;
    quint16 Channels = 0;
    quint32 Rate = 0;
    quint16 BlockAlign = 0;
    quint16 Bits = 0;
    qint64 DataLength = -1; // -1: no data chunk
};

// SDL allocates the size a chunk claims before it reads the chunk, so a small file claiming
// 4 GB would take 4 GB; and it plays a wave cut short as far as it goes. Either way the file
// holds less than its chunks claim: false then. Otherwise header holds what the chunks say.
bool ChunksPresent(QFile &file, WaveHeader &header)
{
    char bytes[12];
    if (file.read(bytes, 12) != 12 || !QByteArray(bytes, 4).startsWith("RIFF"))
        return true; // SDL says what is wrong
    const qint64 size = file.size();
    qint64 pos = 12;
    bool formatSeen = false;
    while (file.read(bytes, 8) == 8) {
        const quint32 length = qFromLittleEndian<quint32>(bytes + 4);
        pos += 8;
        if (length > size - pos)
            return false;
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
        pos += length + (length & 1);
        if (!file.seek(pos))
            break;
    }
    return true;
}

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

// Whether the sound the header promises is within the limits, judged before its data is read:
// its whole sample frames, at the least, in the format SDL decodes them to. A header SDL would
// refuse passes, for SDL to say what is wrong with it.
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

[[noreturn]] void RaiseTooLong(const QString &fileName)
{
    throw EPlatformError(
        QStringLiteral("Sound file %1 is too long: over 60 seconds or 32 MB").arg(fileName));
}

} // namespace

MediaPlayer::MediaPlayer()
{
    AudioOutput::Instance();
}

MediaPlayer::~MediaPlayer()
{
    Close();
}

void MediaPlayer::Open()
{
    Close();
    const SDL_AudioSpec &output = OutputFormat;

    SDL_ClearError();
    QFile file;
    if (!OpenRegularFile(file, FileName).IsOpen()) {
        SDL_SetError("Couldn't open %s",
                     QFile::encodeName(FileName).constData()); // as SDL words it
        RaiseAudioError();
    }
    WaveHeader header;
    if (!ChunksPresent(file, header)) {
        SDL_SetError("Could not read chunk data"); // as SDL words it
        RaiseAudioError();
    }
    // A sound too long is refused from its header, before its data is read.
    if (!PromiseWithinLimits(header))
        RaiseTooLong(FileName);
    // SDL reads the file already open, from its start: the name might meanwhile stand for
    // something else.
    FILE *stream = fdopen(dup(file.handle()), "rb");
    SDL_RWops *source = stream ? SDL_RWFromFP(stream, SDL_TRUE) : nullptr;
    if (!source) {
        if (stream)
            std::fclose(stream);
        SDL_SetError("Couldn't open %s", QFile::encodeName(FileName).constData());
        RaiseAudioError();
    }
    SDL_RWseek(source, 0, RW_SEEK_SET);
    SDL_AudioSpec spec;
    Uint8 *data = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV_RW(source, 1, &spec, &data, &length))
        RaiseAudioError();
    // The header may have promised less than SDL found.
    if (!WithinLimits(spec, length)) {
        SDL_FreeWAV(data);
        RaiseTooLong(FileName);
    }
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, output.format,
                          output.channels, output.freq) < 0) {
        SDL_FreeWAV(data);
        RaiseAudioError();
    }
    // A wave may hold no samples at all, and then no data either.
    std::vector<std::uint8_t> sound(data, data + length);
    sound.resize(std::size_t(length) * cvt.len_mult);
    SDL_FreeWAV(data);
    if (cvt.needed && length > 0) {
        cvt.buf = sound.data();
        cvt.len = int(length);
        if (SDL_ConvertAudio(&cvt) != 0)
            RaiseAudioError();
        sound.resize(cvt.len_cvt);
    }
    Sound = std::move(sound);
    IsOpen = true;
}

void MediaPlayer::Play()
{
    if (!IsOpen)
        throw EPlatformError(QStringLiteral("No MCI device open"));
    const SDL_AudioDeviceID device = AudioOutput::Instance().Device();
    // Nothing queued means the sound has ended (or never started): it plays from its start.
    // While it is still queued it plays on.
    if (device != 0 && SDL_GetQueuedAudioSize(device) == 0)
        SDL_QueueAudio(device, Sound.data(), Uint32(Sound.size()));
}

void MediaPlayer::Close()
{
    // With nothing open nothing plays, and the device need not be waited for.
    if (IsOpen && AudioOutput::Instance().Device() != 0)
        SDL_ClearQueuedAudio(AudioOutput::Instance().Device());
    IsOpen = false;
    Sound.clear();
}
