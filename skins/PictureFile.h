#pragma once

#include <QImage>
#include <QString>

// Reads a picture file with the reader that its extension names (".bmp" in any letter case gives
// the bitmap reader and nothing else); the content is never sniffed. Fails with
// "Cannot open file %s", "Bitmap image is not valid" or "Unknown picture file extension (.%s)".
QImage ReadPicture(const QString &fileName);
