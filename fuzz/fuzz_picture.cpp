// Tile and picture files read as the program reads them: the bytes are written to a file whose
// extension chooses the reader (the first byte picks one), with Qt's allocation limit on.
#include "platform/PlatformError.h"
#include "skins/PictureFile.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

namespace
{
QTemporaryDir *Folder;
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QGuiApplication(*argc, *argv); // the JPEG reader is a plugin
    Folder = new QTemporaryDir;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    static const char *const extensions[] = {"bmp", "bmp", "png", "jpg", "gif"};
    const QString name = Folder->filePath(QStringLiteral("tile.") + extensions[data[0] % 5]);
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char *>(data + 1), qint64(size - 1));
    file.close();
    try {
        ReadPicture(name);
    } catch (const EPlatformError &) {
    }
    return 0;
}
