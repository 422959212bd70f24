#pragma once

#include <QString>
#include <stdexcept>

// The one kind of failure the layers raise, its text written for the player. It ends the handler
// that met it, whose guard (Guarded) reports its text. It is caught short of the guard only where
// the failure means something there, and the place says what: a file that is no hive is moved
// aside, no settings folder means no key to delete, a picture that cannot be read previews as
// nothing, and settings that cannot be read at start-up leave the game on the default folders.
class EPlatformError : public std::runtime_error
{
public:
    explicit EPlatformError(const QString &text)
        : std::runtime_error(text.toStdString()), Text(text)
    {
    }
    QString text() const { return Text; }

private:
    QString Text;
};

// A failure that may pass when tried again: another copy of the game holds the file for the
// moment. Saves of what the player entered ask whether to try again (RetryWhileInUse).
class FileInUse : public EPlatformError
{
public:
    using EPlatformError::EPlatformError;
};
