#pragma once

#include "platform/FileIdentity.h"

#include <QFile>

// What OpenRegularFile found at a name.
struct RegularFileOpen {
    enum Result {
        Opened,
        Missing,    // nothing there, or a folder on the way is none
        NotRegular, // a folder, pipe, device or socket
        Unreadable, // there, but it cannot be opened (no right to read it, say)
    };
    Result Outcome = Unreadable;
    FileIdentity Identity; // of the file opened

    bool IsOpen() const { return Outcome == Opened; }
};

// Opens fileName into file for reading only if it is a regular file. A pipe, device or socket is
// refused without being opened, so the open never waits for a writer and nothing is read from a
// device that never ends; what is opened is looked at again, as the name may meanwhile stand for
// something else. The file is closed again unless Opened.
RegularFileOpen OpenRegularFile(QFile &file, const QString &fileName);
