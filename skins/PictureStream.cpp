#include "skins/PictureStream.h"

PictureStream::PictureStream(QIODevice &file, const PictureFormat &format)
    : File(file), Format(format)
{
    open(QIODevice::ReadOnly);
}

qint64 PictureStream::readData(char *data, qint64 maxSize)
{
    qint64 done = 0;
    while (done < maxSize) {
        if (KeptLeft == 0) {
            if (File.atEnd())
                break;
            const Piece piece = Format.NextPiece(File, ExifKept);
            if (!piece.Kept) {
                if (File.skip(piece.Length) <= 0)
                    break;
                continue;
            }
            KeptLeft = piece.Length;
        }
        const qint64 read = File.read(data + done, qMin(KeptLeft, maxSize - done));
        if (read <= 0)
            break;
        done += read;
        KeptLeft -= read;
    }
    return done == 0 && File.atEnd() ? -1 : done;
}
