#pragma once

#include "skins/PictureFile.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// Picture files made byte by byte, for the kinds Qt does not write.

// The picture encoded as a file of the given format ("BMP", "PNG", "JPEG").
QByteArray Encoded(const QImage &picture, const char *format, bool progressive = false);
// An 8 x 8 run-length-encoded bitmap of 8 or 4 bits a pixel: every row red, green, blue, then
// red to its end; the codes use runs and pixels as they are.
QByteArray RleBitmap(int bitsPerPixel);
// A 3 x 2 GIF, red with one blue pixel at (1, 0), its picture followed by morePictures copies
// (frames never shown).
QByteArray Gif(int morePictures = 0);
// The JPEG with an EXIF segment giving the orientation (1 to 8).
QByteArray WithOrientation(const QByteArray &jpeg, int orientation);
// A PNG whose header claims the given size, with almost no pixel data.
QByteArray PngClaiming(int width, int height);
// The JPEG with count segments of the given marker (0xFE a comment, 0xE1 to 0xEF APP1 to
// APP15) holding payload, right after its start.
QByteArray WithSegments(const QByteArray &jpeg, int marker, const QByteArray &payload, int count);
// A blue PNG of the given bit depth (8 or 16) and colour type (0 grey, 2 RGB, 4 grey and alpha,
// 6 RGBA), with count chunks of the given type holding data before its pixels.
QByteArray Png(QSize size, int bitDepth, int colourType, const QByteArray &chunkType = {},
               const QByteArray &chunkData = {}, int count = 0);
// A blue bitmap of 32 bits a pixel with an alpha channel, half see-through.
QByteArray AlphaBitmap(QSize size);

// The bytes this process has allocated and not freed, from the allocator's own count.
qint64 AllocatedBytes();

// The failure of reading the picture file as the game reads it, empty when it reads.
QString ReadFailure(const QString &fileName, int limitMb = TileLimitMb);
// Roughly red, or blue, as JPEG keeps colours.
bool IsRed(QRgb colour);
bool IsBlue(QRgb colour);
