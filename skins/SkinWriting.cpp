#include "skins/SkinWriting.h"

#include "platform/PlatformError.h"
#include "skins/SkinCutting.h"
#include "skins/TileFile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <array>
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Qt's bitmap writer does not notice a write that fails part way, as on a full disk; every byte
// written is checked here.
bool SaveBitmap(const QImage &picture, const QString &fileName)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QFile file(fileName);
    return picture.save(&buffer, "BMP") && file.open(QIODevice::WriteOnly) &&
           file.write(bytes) == bytes.size() && file.flush();
}

// Whether a tile of the program's own may take the place of name in folder: the folder may be
// written, and nothing is there or a file or a link that this user may replace, as a folder
// with the sticky bit (a shared one) allows only the owner of the file or of the folder to.
bool Replaceable(const QString &folder, const QString &name)
{
    const QByteArray folderName = QFile::encodeName(folder);
    struct stat parent;
    if (::access(folderName.constData(), W_OK | X_OK) != 0 ||
        ::stat(folderName.constData(), &parent) != 0)
        return false;
    struct stat file;
    if (::lstat(QFile::encodeName(name).constData(), &file) != 0)
        return errno == ENOENT;
    if (!S_ISREG(file.st_mode) && !S_ISLNK(file.st_mode))
        return false;
    const uid_t user = ::geteuid();
    return !(parent.st_mode & S_ISVTX) || user == 0 || file.st_uid == user || parent.st_uid == user;
}

} // namespace

void WriteSkin(const QImage &picture, const QString &folder)
{
    if (qMin(picture.width(), picture.height()) < 4) // the tiles would have no pixels
        throw EPlatformError(
            QCoreApplication::translate("SkinWriting", "Картинка слишком мала для шкуры"));

    const QString folderName = folder.chopped(1);
    const int nameStart = folderName.lastIndexOf(QLatin1Char('/')) + 1;
    const QString parent = folderName.left(nameStart);
    const QString name = folderName.mid(nameStart);
    const auto cannotCreate = [&](int n) {
        return EPlatformError(QStringLiteral("Cannot create file %1").arg(TileFileName(folder, n)));
    };

    // All sixteen tiles are saved beside the skin before any of them replaces a tile of it, so a
    // failure such as a full disk leaves the old skin whole. The folder goes when this ends.
    const QTemporaryDir made(parent + "." + name + "-XXXXXX");
    if (!made.isValid())
        throw cannotCreate(1);
    const QString madeFolder = made.path() + "/";
    for (int n = 1; n <= 16; ++n) {
        if (!SaveBitmap(CutTile(picture, n), TileFileName(madeFolder, n)))
            throw cannotCreate(n);
    }
    // A folder that exists already is written over; other files in it stay. It holds the whole
    // old skin or the whole new one: every tile is checked to be replaceable first, and the old
    // tiles go aside into the hidden folder as the new ones take their place, to come back if
    // one still cannot.
    const bool newFolder = !QFileInfo(folder).isDir();
    for (int n = 1; n <= 16 && !newFolder; ++n) {
        if (!Replaceable(folder, TileFileName(folder, n)))
            throw cannotCreate(n);
    }
    if (newFolder && !QDir().mkdir(folder))
        throw cannotCreate(1);
    const auto encoded = [](const QString &name) { return QFile::encodeName(name); };
    const auto move = [&](const QString &from, const QString &to) {
        return std::rename(encoded(from).constData(), encoded(to).constData()) == 0;
    };
    const auto aside = [&](int n) { return madeFolder + "old-" + QString::number(n) + ".bmp"; };
    std::array<bool, 17> hadOld{};
    // Tiles 1 to n - 1 are the new ones: the old ones come back, and a new folder goes.
    const auto giveUp = [&](int n) {
        for (int k = n - 1; k >= 1; --k) {
            if (hadOld[k])
                move(aside(k), TileFileName(folder, k));
            else
                QFile::remove(TileFileName(folder, k));
        }
        if (newFolder)
            QDir().rmdir(folder);
        return cannotCreate(n);
    };
    for (int n = 1; n <= 16; ++n) {
        struct stat old;
        hadOld[n] = ::lstat(encoded(TileFileName(folder, n)).constData(), &old) == 0;
        const bool setAside = !hadOld[n] || move(TileFileName(folder, n), aside(n));
        if (!setAside || !move(TileFileName(madeFolder, n), TileFileName(folder, n))) {
            if (hadOld[n] && setAside)
                move(aside(n), TileFileName(folder, n));
            throw giveUp(n);
        }
    }
}
