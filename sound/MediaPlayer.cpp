#include "MediaPlayer.h"

#include "PlatformError.h"
#include "RegularFile.h"

#include <QFile>
#include <QtEndian>
#include <SDL.h>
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

// SDL allocates the size a chunk claims before it reads the chunk, so a small file claiming
// 4 GB would take 4 GB; and it plays a wave cut short as far as it goes. Either way the file
// holds less than its chunks claim: false then.
bool ChunksPresent(QFile &file)
{
    char header[12];
    if (file.read(header, 12) != 12 || !QByteArray(header, 4).startsWith("RIFF"))
        return true; // SDL says what is wrong
    const qint64 size = file.size();
    qint64 pos = 12;
    while (file.read(header, 8) == 8) {
        const quint32 length = qFromLittleEndian<quint32>(header + 4);
        pos += 8;
        if (length > size - pos)
            return false;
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
    if (!OpenRegularFile(file, FileName)) {
        SDL_SetError("Couldn't open %s",
                     QFile::encodeName(FileName).constData()); // as SDL words it
        RaiseAudioError();
    }
    if (!ChunksPresent(file)) {
        SDL_SetError("Could not read chunk data"); // as SDL words it
        RaiseAudioError();
    }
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
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, output.format,
                          output.channels, output.freq) < 0) {
        SDL_FreeWAV(data);
        RaiseAudioError();
    }
    const double seconds =
        double(length) / (SDL_AUDIO_BITSIZE(spec.format) / 8 * spec.channels) / spec.freq;
    if (seconds > LongestSound || double(length) * cvt.len_mult > LargestConversion) {
        SDL_FreeWAV(data);
        throw EPlatformError(
            QStringLiteral("Sound file %1 is too long: over 60 seconds or 32 MB").arg(FileName));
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
