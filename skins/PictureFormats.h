#pragma once

#include <QString>

class QIODevice;

// What the program knows of a picture format beyond Qt's reader for it, each check reading the
// file from where it stands.
struct PictureFormat {
    const char *Reader; // Qt's name for its reader
    const char *Name;   // as the failure text names it
    // Qt's readers show a picture whose data is cut short with the missing part black or grey:
    // false when the file ends before the data that the picture needs.
    bool (*Present)(QIODevice &);
    // What the decoder holds beside the decoded picture, in bytes, from the headers alone; 0
    // when they cannot be read. None for readers that decode straight into the picture.
    qint64 (*DecoderBytes)(QIODevice &);
};

// The format an extension names, in any letter case ("bmp", "jpg", "jpeg", "png", "gif"), or
// none.
const PictureFormat *FormatOf(const QString &extension);
