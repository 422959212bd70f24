#pragma once

#include <QString>

// Whether the game has a platform and display to start on, looked at before the application
// object is made: without one Qt would abort with a long story, or crash. platform and display
// are the values of Qt's -platform and -display options, empty when not given. The platforms Qt
// would try are taken as Qt takes them (-platform, else QT_QPA_PLATFORM, else Wayland where
// WAYLAND_DISPLAY or XDG_SESSION_TYPE names one, then X11); only X11, Wayland and offscreen are
// let through, and a display is opened as Qt would open it and closed again. Returns why the
// game cannot start, in a few words after "cannot start", or nothing when it may.
QString MissingDisplay(const QString &platform, const QString &display);
