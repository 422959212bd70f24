#include "game/DisplayCheck.h"

#include <QDir>
#include <QStringList>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace
{

// The platforms the game is known to start on: X11, Wayland through either of Qt's two plugins,
// and the one without a screen that its tests use.
const QStringList KnownPlatforms = {QStringLiteral("xcb"), QStringLiteral("wayland"),
                                    QStringLiteral("wayland-egl"), QStringLiteral("offscreen")};

// The function name of the library file, which Qt's platform loads too, or nullptr.
template <typename Function> Function *Find(const char *file, const char *name)
{
    void *library = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    return library ? reinterpret_cast<Function *>(dlsym(library, name)) : nullptr;
}

// Why the X11 display name cannot be opened, or nothing when it may be. It is opened as Qt's X11
// platform opens it, through libxcb: the name read, the server reached, the player's cookie
// taken, the screen looked up. Then it is closed again.
QString MissingX11(const QByteArray &name)
{
    if (name.isEmpty())
        return QStringLiteral("DISPLAY is not set");
    struct Connection;
    const auto connect = Find<Connection *(const char *, int *)>("libxcb.so.1", "xcb_connect");
    const auto error = Find<int(Connection *)>("libxcb.so.1", "xcb_connection_has_error");
    const auto disconnect = Find<void(Connection *)>("libxcb.so.1", "xcb_disconnect");
    if (!connect || !error || !disconnect)
        return QStringLiteral("the X11 library libxcb.so.1 is missing");
    // libxcb writes the server's reason for refusing a connection to the terminal itself: it is
    // caught instead, to be told in the program's one line.
    int caught[2];
    const int terminal = ::pipe2(caught, O_CLOEXEC | O_NONBLOCK) == 0 ? ::dup(STDERR_FILENO) : -1;
    if (terminal >= 0)
        ::dup2(caught[1], STDERR_FILENO);
    int screen = 0;
    Connection *connection = connect(name.constData(), &screen);
    const int failure = error(connection);
    disconnect(connection);
    QByteArray reason;
    if (terminal >= 0) {
        ::dup2(terminal, STDERR_FILENO);
        ::close(terminal);
        ::close(caught[1]);
        char bytes[512];
        const ssize_t length = ::read(caught[0], bytes, sizeof bytes);
        reason = QByteArray(bytes, length > 0 ? length : 0).simplified();
        ::close(caught[0]);
    }
    const QString display = QString::fromLocal8Bit(name);
    switch (failure) {
    case 0:
        return QString();
    case 5: // XCB_CONN_CLOSED_PARSE_ERR
        return QStringLiteral("%1 is not an X11 display name").arg(display);
    case 6: // XCB_CONN_CLOSED_INVALID_SCREEN
        return QStringLiteral("X11 display %1 has no such screen").arg(display);
    default:
        return reason.isEmpty()
                   ? QStringLiteral("X11 display %1 is not running or refused the connection")
                         .arg(display)
                   : QStringLiteral("X11 display %1 refused the connection: %2")
                         .arg(display, QString::fromLocal8Bit(reason));
    }
}

// Why no Wayland display can be opened, or nothing when one may: a connection to
// WAYLAND_DISPLAY (wayland-0 when unset), made as Qt's Wayland platform makes it, and one
// round trip to the compositor.
QString MissingWayland()
{
    if (qEnvironmentVariableIsSet("WAYLAND_SOCKET"))
        return QString(); // a connection handed over already, which a test would use up
    QString name = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (name.isEmpty())
        name = QStringLiteral("wayland-0");
    // The Wayland library would say so on the terminal itself.
    if (!QDir::isAbsolutePath(name) && qEnvironmentVariable("XDG_RUNTIME_DIR").isEmpty())
        return QStringLiteral("no Wayland display (XDG_RUNTIME_DIR is not set)");
    struct Display;
    const char *const file = "libwayland-client.so.0";
    const auto connect = Find<Display *(const char *)>(file, "wl_display_connect");
    const auto roundTrip = Find<int(Display *)>(file, "wl_display_roundtrip");
    const auto disconnect = Find<void(Display *)>(file, "wl_display_disconnect");
    if (!connect || !roundTrip || !disconnect)
        return QStringLiteral("the Wayland library libwayland-client.so.0 is missing");
    Display *display = connect(nullptr);
    if (!display)
        return QStringLiteral("Wayland display %1 is not running").arg(name);
    const bool answered = roundTrip(display) >= 0;
    disconnect(display);
    return answered ? QString()
                    : QStringLiteral("Wayland display %1 refused the connection").arg(name);
}

} // namespace

QString MissingDisplay(const QString &platform, const QString &display)
{
    const bool given = !platform.isEmpty();
    const QString asked = given ? platform : qEnvironmentVariable("QT_QPA_PLATFORM");
    QStringList platforms = asked.split(u';', Qt::SkipEmptyParts);
    if (platforms.isEmpty() && !asked.isEmpty())
        return QStringLiteral("cannot start: %1 names no platform")
            .arg(given ? QStringLiteral("-platform") : QStringLiteral("QT_QPA_PLATFORM"));
    if (platforms.isEmpty()) {
        if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ||
            qEnvironmentVariable("XDG_SESSION_TYPE") == QStringLiteral("wayland"))
            platforms << QStringLiteral("wayland");
        platforms << QStringLiteral("xcb");
    }
    QStringList reasons;
    bool displaysOnly = true;
    for (const QString &candidate : platforms) {
        // Qt takes the name in any case, and options after it.
        const QString name = candidate.section(u':', 0, 0).toLower();
        QString reason;
        if (!KnownPlatforms.contains(name)) {
            reason = QStringLiteral("platform \"%1\" is not one the game runs on (xcb, wayland, "
                                    "offscreen)")
                         .arg(candidate.section(u':', 0, 0));
            displaysOnly = false;
        } else if (name == QStringLiteral("xcb")) {
            reason = MissingX11(display.isEmpty() ? qgetenv("DISPLAY") : display.toLocal8Bit());
        } else if (name.startsWith(QStringLiteral("wayland"))) {
            reason = MissingWayland();
        }
        if (reason.isEmpty())
            return QString(); // this one opens
        if (!reasons.contains(reason))
            reasons << reason;
    }
    return (displaysOnly ? QStringLiteral("cannot start without a display: %1")
                         : QStringLiteral("cannot start: %1"))
        .arg(reasons.join(QStringLiteral(", and ")));
}
