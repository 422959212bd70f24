#pragma once

#include <QString>

class Settings;

// Run at the start of an installed game, in the player's folder startDir, once soundDir and
// skinPath have been read from settings: when one of them is gone (stored by a build tree that
// was deleted since, for example) while the player's folder has its own, asks the player whether
// to go back to the folder's own. Yes stores them in place of those gone, the records staying as
// they are, and sets soundDir and skinPath to them; no leaves everything as it was. Anywhere
// but in the player's folder nothing is asked.
void OfferOwnFolders(Settings &settings, const QString &startDir, QString &soundDir,
                     QString &skinPath);
