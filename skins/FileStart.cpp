#include "skins/FileStart.h"

FileStart::FileStart(QIODevice &file, qint64 length) : File(file), Length(length)
{
    // Unbuffered, so that its position is always the file's.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    File.seek(0);
}

bool FileStart::seek(qint64 pos)
{
    return pos <= Length && File.seek(pos) && QIODevice::seek(pos);
}

qint64 FileStart::readData(char *data, qint64 maxSize)
{
    const qint64 left = Length - File.pos();
    return left <= 0 ? -1 : File.read(data, qMin(maxSize, left));
}
