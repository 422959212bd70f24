#include "game/StoredFolders.h"

#include "game/PlayerFolder.h"
#include "store/Settings.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

namespace
{

// Whether the stored folder is gone while own, the player's folder's, is there to go back to.
// An empty folder is the current directory, which is there.
bool Gone(const QString &folder, const QString &own)
{
    return !folder.isEmpty() && folder != own && !QFileInfo(folder).isDir() &&
           QFileInfo(own).isDir();
}

// path with its middle left out when it is too long for a line of the question.
QString Shown(const QString &path)
{
    constexpr qsizetype Longest = 120;
    return path.size() <= Longest
               ? path
               : path.left(Longest / 2) + QStringLiteral(" … ") + path.right(Longest / 2);
}

} // namespace

void OfferOwnFolders(Settings &settings, const QString &startDir, QString &soundDir,
                     QString &skinPath)
{
    const QString ownSound = DefaultInstDir(startDir) + QStringLiteral("sound/");
    const QString ownSkin = DefaultSkinPath(startDir);
    const bool soundGone = Gone(soundDir, ownSound);
    const bool skinGone = Gone(skinPath, ownSkin);
    if ((!soundGone && !skinGone) || !InPlayerFolder())
        return;
    QStringList gone;
    if (soundGone)
        gone << Shown(soundDir);
    if (skinGone)
        gone << Shown(skinPath);
    QMessageBox box(
        QMessageBox::Question, QCoreApplication::translate("StoredFolders", "Сдвигунки"),
        QCoreApplication::translate("StoredFolders", "Папки, записанные в настройках, не найдены:\n"
                                                     "%1\n\nВернуться к папкам игры в %2? Рекорды "
                                                     "сохранятся.")
            .arg(gone.join(u'\n'), Shown(startDir)),
        QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow());
    box.button(QMessageBox::Yes)
        ->setText(QCoreApplication::translate("StoredFolders", "Вернуться"));
    box.button(QMessageBox::No)->setText(QCoreApplication::translate("StoredFolders", "Оставить"));
    box.setDefaultButton(QMessageBox::Yes);
    if (box.exec() != QMessageBox::Yes)
        return;
    settings.StoreOwnFolders(startDir, soundGone, skinGone);
    soundDir = settings.SoundFolder();
    skinPath = settings.SkinFolder();
}
