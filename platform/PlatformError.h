#pragma once

#include <QString>
#include <stdexcept>

// The one kind of failure the layers raise, its text written for the player. It ends the handler
// that met it, whose guard (Guarded) reports its text. It is caught short of the guard only where
// the failure means something there, and the place says what: a file that is no hive is moved
// aside, no settings folder means no key to delete, a picture that cannot be read previews as
// nothing, and settings that cannot be read at start-up leave the game on the default folders.
// Its text is the one the design gives; details, where there are any, say more (why, and what the
// player can do), and the message box shows them under its details button.
class EPlatformError : public std::runtime_error
{
public:
    explicit EPlatformError(const QString &text, const QString &details = QString())
        : std::runtime_error(text.toStdString()), Text(text), Details(details)
    {
    }
    QString text() const { return Text; }
    QString details() const { return Details; }

private:
    QString Text;
    QString Details;
};

// A failure that may pass when tried again: another copy of the game holds the file for the
// moment. Saves of what the player entered ask whether to try again (RetryWhileInUse).
class FileInUse : public EPlatformError
{
public:
    using EPlatformError::EPlatformError;
};
