#pragma once

#include <QString>

// Whether the game has a display to open, looked at before the application object is made:
// without one Qt would abort with a long story. platform and display are the values of Qt's
// -platform and -display options, empty when not given. The platforms Qt would try are taken as
// Qt takes them (-platform, else QT_QPA_PLATFORM, else Wayland where WAYLAND_DISPLAY or
// XDG_SESSION_TYPE names one, then X11); an X11 display on this machine and a Wayland display
// are looked for by their sockets, and any other platform (offscreen, a remote X11 display) is
// left to Qt. Returns why no display can be opened, in a few words, or nothing when one may.
QString MissingDisplay(const QString &platform, const QString &display);
