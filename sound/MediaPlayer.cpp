#include "sound/MediaPlayer.h"

#include "platform/PlatformError.h"
#include "platform/RegularFile.h"
#include "sound/WaveCheck.h"

#include <QFile>
#include <SDL.h>
#include <cstdio>
#include <dlfcn.h>
#include <future>

namespace
{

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

// A failure of SDL's own, in its words.
[[noreturn]] void RaiseAudioError()
{
    const QString text = QString::fromUtf8(SDL_GetError());
    throw EPlatformError(text.isEmpty() ? QStringLiteral("Unknown error code") : text);
}

} // namespace

void MediaPlayer::SdlFree::operator()(std::uint8_t *bytes) const
{
    SDL_free(bytes);
}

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
    const QString cannotOpen = QStringLiteral("Couldn't open %1").arg(FileName); // as SDL words it
    QFile file;
    if (!OpenRegularFile(file, FileName).IsOpen())
        throw EPlatformError(cannotOpen);
    // A sound too long is refused from its header, before its data is read.
    if (const QString failure = CheckWave(file, FileName); !failure.isEmpty())
        throw EPlatformError(failure);
    // SDL reads the file already open, from its start: the name might meanwhile stand for
    // something else.
    FILE *stream = fdopen(dup(file.handle()), "rb");
    SDL_RWops *source = stream ? SDL_RWFromFP(stream, SDL_TRUE) : nullptr;
    if (!source) {
        if (stream)
            std::fclose(stream);
        throw EPlatformError(cannotOpen);
    }
    SDL_RWseek(source, 0, RW_SEEK_SET);
    SDL_ClearError();
    SDL_AudioSpec spec;
    Uint8 *data = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV_RW(source, 1, &spec, &data, &length))
        RaiseAudioError();
    if (const QString failure = CheckDecodedWave(spec, length, FileName); !failure.isEmpty()) {
        SDL_FreeWAV(data);
        throw EPlatformError(failure);
    }
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, OutputFormat.format,
                          OutputFormat.channels, OutputFormat.freq) < 0) {
        SDL_FreeWAV(data);
        RaiseAudioError();
    }
    // Converted where SDL decoded it, so that the sound is never held twice; the room the
    // converter may need and does not use is never touched, and is given back after.
    std::unique_ptr<std::uint8_t, SdlFree> sound(data);
    const auto resize = [&](std::size_t bytes) {
        void *resized = SDL_realloc(sound.get(), bytes);
        if (!resized)
            return false;
        static_cast<void>(sound.release()); // moved by the resizing
        sound.reset(static_cast<std::uint8_t *>(resized));
        return true;
    };
    if (cvt.needed && length > 0) {
        if (!resize(std::size_t(length) * cvt.len_mult))
            throw EPlatformError(QStringLiteral("Out of memory")); // as SDL words it
        cvt.buf = sound.get();
        cvt.len = int(length);
        if (SDL_ConvertAudio(&cvt) != 0)
            RaiseAudioError();
        length = Uint32(cvt.len_cvt);
        if (length > 0)
            resize(length);
    }
    Sound = std::move(sound);
    SoundLength = length;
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
        SDL_QueueAudio(device, Sound.get(), SoundLength);
}

void MediaPlayer::Close()
{
    // With nothing open nothing plays, and the device need not be waited for.
    if (IsOpen && AudioOutput::Instance().Device() != 0)
        SDL_ClearQueuedAudio(AudioOutput::Instance().Device());
    IsOpen = false;
    Sound.reset();
    SoundLength = 0;
}
