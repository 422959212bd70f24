#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>

// The files tests set up: any file, the test skin's tiles and the game's sounds.
//
// Set-up helpers return false, with the reason on the test log, when a step failed; the test
// checks them with QVERIFY, so a half-made fixture stops it there.

// Says on the test log why a set-up step failed; gives false for the helper to return.
bool SetUpFailed(const QString &why);

// Writes bytes to the file at path, replacing it, and makes its folder if need be.
[[nodiscard]] bool WriteFile(const QString &path, const QByteArray &bytes);
// The bytes of the file at path; empty when it cannot be read.
QByteArray ReadFile(const QString &path);

// The colour of tile n in the test skin (tests/test_skin_colours.txt).
QColor TileColour(int n);
// Writes a plain-colour bitmap for tile n into folder.
[[nodiscard]] bool WriteTile(const QString &folder, int n, QColor colour);
// Copies the game's three sounds into instDir + "/sound".
[[nodiscard]] bool CopySounds(const QString &instDir);
