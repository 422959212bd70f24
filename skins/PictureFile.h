#pragma once

#include <QImage>
#include <QString>

// Reads a picture file with the reader that its extension names, in any letter case: ".bmp" the
// bitmap reader, ".jpg" and ".jpeg" the JPEG reader, ".png" and ".gif" theirs, and nothing else;
// the content is never sniffed. Fails with "Cannot open file %s", "Bitmap image is not valid"
// (or "JPEG image is not valid", "PNG ...", "GIF ...") or "Unknown picture file extension (.%s)".
QImage ReadPicture(const QString &fileName);
