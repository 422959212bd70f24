#pragma once

#include <QString>
#include <stdexcept>

// The one kind of failure the platform layers raise. The program's routines never catch it:
// it ends the handler that met it, whose guard (Guarded) reports its text.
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
