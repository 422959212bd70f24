#pragma once

#include <QString>
#include <stdexcept>

// The one kind of failure the platform layers raise. It ends the handler that met it, whose guard
// (Guarded) reports its text.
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
