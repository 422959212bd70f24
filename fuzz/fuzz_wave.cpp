// Sound files opened as the media player opens them: loaded and converted to the output's
// format.
#include "platform/PlatformError.h"
#include "sound/MediaPlayer.h"

#include <QFile>
#include <QTemporaryDir>

namespace
{
QTemporaryDir *Folder;
MediaPlayer *Player;
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qputenv("SDL_AUDIODRIVER", "dummy");
    Folder = new QTemporaryDir;
    Player = new MediaPlayer;
    Player->FileName = Folder->filePath(QStringLiteral("shh.wav"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QFile file(Player->FileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.close();
    try {
        Player->Open();
        Player->Play();
    } catch (const EPlatformError &) {
    }
    return 0;
}
