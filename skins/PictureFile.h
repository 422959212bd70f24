#pragma once

#include <QImage>
#include <QString>
#include <functional>

// How much memory, in MB, decoding a picture may take: a tile as much as Qt 6.4 allows any picture
// by default, so that a hostile header cannot exhaust memory; a picture to cut into a skin as
// much as a 48-megapixel phone photo needs, turned upright or progressive, and no more than
// leaves cutting it within 600 MB.
constexpr int TileLimitMb = 128;
constexpr int PhotoLimitMb = 448;

// Reads a picture file with the reader that its extension names, in any letter case: ".bmp" the
// bitmap reader, ".jpg" and ".jpeg" the JPEG reader, ".png" and ".gif" theirs, and nothing else;
// the content is never sniffed. Only a regular file is opened. A file cut short is refused, and
// a JPEG is turned upright by its EXIF orientation. Side data that the program never shows
// (comments, metadata, colour profiles, text) is not read, whatever its size. The picture comes
// back at 32 bits a pixel, premultiplied where it has alpha. Fails with "Cannot open file %s",
// "Bitmap image is not valid" (or "JPEG image is not valid", "PNG ...", "GIF ..."), "Picture %s is
// too large" when decoding it would take more than limitMb (the picture at the depth it is decoded
// to, and the decoder's buffers, the turned copy or the 32-bit copy), "Unknown picture file
// extension (.%s)", or "Picture file %s has no extension such as .bmp or .jpg". beforeDecoding,
// when given, is told what decoding will cost, in bytes, once the headers have passed every check
// and before anything is decoded (the limit when the headers do not tell); a failure it raises ends
// the read.
QImage ReadPicture(const QString &fileName, int limitMb = TileLimitMb,
                   const std::function<void(qint64 bytes)> &beforeDecoding = {});
