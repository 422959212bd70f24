#pragma once

#include <QIODevice>

// The first bytes of a file, as a file of their own that ends where they do: read and sought in
// the file itself, opened for reading.
class FileStart : public QIODevice
{
public:
    FileStart(QIODevice &file, qint64 length);

    qint64 size() const override { return Length; }
    bool seek(qint64 pos) override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QIODevice &File;
    qint64 Length;
};
