#include "MediaPlayer.h"

#include "PlatformError.h"

#include <QFile>
#include <QtEndian>
#include <SDL.h>
#include <climits>

namespace
{

// The process's one audio output. It outlives every player: the dummy driver allows one open
// device only, and main windows may come and go within one process.
class AudioOutput
{
public:
    static AudioOutput &Instance()
    {
        static AudioOutput output;
        return output;
    }

    SDL_AudioSpec Format{};       // every sound is converted to this format
    SDL_AudioDeviceID Device = 0; // 0 when there is no output device: sounds go nowhere

private:
    AudioOutput()
    {
        // Otherwise SDL takes SIGINT and SIGTERM for its own event queue, which nothing reads,
        // and the program no longer ends on Ctrl+C or kill.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // The format of the game's own sounds, which so play unconverted.
        Format.freq = 44100;
        Format.format = AUDIO_S16SYS;
        Format.channels = 1;
        Format.samples = 1024;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return;
        // SDL adapts this format to the hardware's itself.
        Device = SDL_OpenAudioDevice(nullptr, 0, &Format, nullptr, 0);
        if (Device != 0)
            SDL_PauseAudioDevice(Device, 0); // a device opens paused
    }
    ~AudioOutput()
    {
        if (Device != 0)
            SDL_CloseAudioDevice(Device);
        SDL_Quit();
    }
};

[[noreturn]] void RaiseAudioError()
{
    const QString text = QString::fromUtf8(SDL_GetError());
    throw EPlatformError(text.isEmpty() ? QStringLiteral("Unknown error code") : text);
}

// SDL allocates the size a chunk claims before it reads the chunk, so a small file claiming
// 4 GB would take 4 GB; and it plays a wave cut short as far as it goes. Either way the file
// holds less than its chunks claim: false then.
bool ChunksPresent(const QString &fileName)
{
    QFile file(fileName);
    char header[12];
    if (!file.open(QIODevice::ReadOnly) || file.read(header, 12) != 12 ||
        !QByteArray(header, 4).startsWith("RIFF"))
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
    const SDL_AudioSpec &output = AudioOutput::Instance().Format;

    SDL_ClearError();
    SDL_AudioSpec spec;
    Uint8 *data = nullptr;
    Uint32 length = 0;
    if (!ChunksPresent(FileName)) {
        SDL_SetError("Could not read chunk data"); // as SDL words it
        RaiseAudioError();
    }
    if (!SDL_LoadWAV(QFile::encodeName(FileName).constData(), &spec, &data, &length))
        RaiseAudioError();
    SDL_AudioCVT cvt;
    bool convertible = SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, output.format,
                                         output.channels, output.freq) >= 0;
    if (convertible && length > Uint32(INT_MAX / cvt.len_mult)) {
        SDL_OutOfMemory(); // too long for the converter
        convertible = false;
    }
    if (!convertible) {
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
    const SDL_AudioDeviceID device = AudioOutput::Instance().Device;
    // Nothing queued means the sound has ended (or never started): it plays from its start.
    // While it is still queued it plays on.
    if (device != 0 && SDL_GetQueuedAudioSize(device) == 0)
        SDL_QueueAudio(device, Sound.data(), Uint32(Sound.size()));
}

void MediaPlayer::Close()
{
    const SDL_AudioDeviceID device = AudioOutput::Instance().Device;
    if (IsOpen && device != 0)
        SDL_ClearQueuedAudio(device);
    IsOpen = false;
    Sound.clear();
}
