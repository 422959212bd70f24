#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>

// The installed data folder, <prefix>/share/sdvigunki, when programFile is (or links to) an
// installed program, <prefix>/lib/sdvigunki/sdvigunki; empty for any other, such as a build.
QString InstalledDataFolder(const QString &programFile);

// The settings folder of a program that runs from its build tree, where CMakeCache.txt lies
// beside programFile: config/ of that tree; empty for any other.
QString BuildTreeConfigFolder(const QString &programFile);

// The player's own start folder: $XDG_DATA_HOME/sdvigunki, or ~/.local/share/sdvigunki when the
// variable is unset, empty or relative, as the XDG base directory rules say. Its name is the
// variables' bytes, whatever their encoding.
QByteArray PlayerFolderPath();

// Whether the current directory is the player's folder, where the installed game starts.
bool InPlayerFolder();

// How long a start waits for another to finish preparing the folder.
inline constexpr std::chrono::milliseconds PlayerFolderLockWait = std::chrono::seconds(5);

// Makes folder, with the folders on its way, and gives it the default skin and sounds of
// dataFolder (its skin/ and sound/ files) as symbolic links to them, so that an upgrade reaches
// them by itself. All of it happens under an exclusive lock on folder/.lock, which only the
// player may open: another launch waits for it up to lockWait and then finds the folder ready,
// or prepares nothing and says so. What the player put in place of a default file, or beside
// it, is never touched, and nothing is written through a symbolic link; a link to another
// installation's file is made anew only once that file is gone. Temporary links that a killed
// launch left are removed. Copies of the
// default files made by earlier versions become links where the player never changed them: equal
// to the installed file, to the checksum recorded in .installed-data, or a leading part of the
// installed file (a copy cut short). Returns what failed, one line each; nothing when all went
// well.
QStringList PreparePlayerFolder(const QString &dataFolder, const QByteArray &folder,
                                std::chrono::milliseconds lockWait = PlayerFolderLockWait);

// Run before the game starts: when the program runs installed, prepares the player's folder,
// tells on the standard error what failed and makes the folder the current directory, where the
// game then finds its files. Returns false when there is no folder to start in.
bool EnterPlayerFolder();
