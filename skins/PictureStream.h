#pragma once

#include "skins/PictureFormats.h"

#include <QIODevice>

// A picture file as its reader is given it: the file's bytes from where it stands, without the
// pieces its format leaves out, read as they come (the file is never held whole), opened for
// reading.
class PictureStream : public QIODevice
{
public:
    PictureStream(QIODevice &file, const PictureFormat &format);

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QIODevice &File;
    const PictureFormat &Format;
    qint64 KeptLeft = 0; // of the piece being given
    bool ExifKept = false;
};
