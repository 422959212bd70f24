#pragma once

#include <QString>

class QIODevice;

// The next run of a file's bytes, and whether the reader is given it.
struct Piece {
    qint64 Length; // at least 1
    bool Kept;
};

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
    // The file's next piece from where it stands, looked at without reading it: side data the
    // reader would keep in memory as it reads the headers (comments, metadata, colour profiles,
    // text), which the program never shows, is not given it, so that reading a picture costs
    // its pixels whatever the file carries. None for readers that keep none. exifKept is true
    // once the first EXIF segment of a JPEG has been given the reader: its orientation is used.
    Piece (*NextPiece)(QIODevice &, bool &exifKept);
    // Where the part of the file that is ever shown ends, the reader being given the file up to
    // there; 0 when it cannot tell, -1 when the file ends before. None where all may be shown.
    qint64 (*ShownLength)(QIODevice &);
};

// The format an extension names, in any letter case ("bmp", "jpg", "jpeg", "png", "gif"), or
// none.
const PictureFormat *FormatOf(const QString &extension);
