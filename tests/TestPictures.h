#pragma once

#include "PictureFile.h"

#include <QByteArray>
#include <QImage>
#include <QString>

// Picture files made byte by byte, for the kinds Qt does not write.

// The picture encoded as a file of the given format ("BMP", "PNG", "JPEG").
QByteArray Encoded(const QImage &picture, const char *format, bool progressive = false);
// An 8 x 8 run-length-encoded bitmap of 8 or 4 bits a pixel: every row red, green, blue, then
// red to its end; the codes use runs and pixels as they are.
QByteArray RleBitmap(int bitsPerPixel);
// A 3 x 2 GIF, red with one blue pixel at (1, 0).
QByteArray Gif();
// The JPEG with an EXIF segment giving the orientation (1 to 8).
QByteArray WithOrientation(const QByteArray &jpeg, int orientation);
// A PNG whose header claims the given size, with almost no pixel data.
QByteArray PngClaiming(int width, int height);

// The failure of reading the picture file as the game reads it, empty when it reads.
QString ReadFailure(const QString &fileName, int limitMb = TileLimitMb);
// Roughly red, or blue, as JPEG keeps colours.
bool IsRed(QRgb colour);
bool IsBlue(QRgb colour);
