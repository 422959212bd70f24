#include "platform/WindowManagerHints.h"

#include <QGuiApplication>
#include <QWidget>

#ifdef HAVE_XLIB
#include <X11/Xlib.h>
#endif

void AskForNoBoxes([[maybe_unused]] QWidget &window)
{
#ifdef HAVE_XLIB
    constexpr Qt::WindowFlags boxes = Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                                      Qt::WindowMinMaxButtonsHint | Qt::WindowContextHelpButtonHint;
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !x11 ||
        window.windowFlags() & boxes)
        return;
    // The Motif window manager hints: which fields are given (functions, decorations), the
    // functions (resize, move), the decorations (border, resize handles, title), input mode and
    // status.
    const long hints[5] = {1 | 2, 2 | 4, 2 | 4 | 8, 0, 0};
    Display *display = x11->display();
    const Atom atom = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    XChangeProperty(display, window.winId(), atom, atom, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(hints), 5);
#endif
}
