#pragma once

#include <QImage>
#include <QString>

// Reads a picture file with the reader that its extension names, in any letter case: ".bmp" the
// bitmap reader, ".jpg" and ".jpeg" the JPEG reader, ".png" and ".gif" theirs, and nothing else;
// the content is never sniffed. Fails with "Cannot open file %s", "Bitmap image is not valid"
// (or "JPEG image is not valid", "PNG ...", "GIF ...") or "Unknown picture file extension (.%s)".
QImage ReadPicture(const QString &fileName);

// Reads a tile picture as ReadPicture does, but gives the picture decoded before while the file is
// still the same one (path, file identity, size and modification time, checked at every call),
// so moves do not decode full-size bitmaps again. A file replaced on disk is read anew, and a
// removed or broken one fails as ReadPicture fails. The last sixteen files are kept: one skin.
QImage ReadTile(const QString &fileName);
