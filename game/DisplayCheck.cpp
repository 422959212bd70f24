#include "DisplayCheck.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{

// Whether a server listens on the local socket at path; abstract puts it in the abstract
// namespace, where X servers on Linux listen too. The connection is closed again at once. A
// server too busy to take it now counts as there.
bool Listening(const QByteArray &path, bool abstract = false)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t offset = abstract ? 1 : 0;
    if (path.size() + offset >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path + offset, path.constData(), std::size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return true; // nothing to look with: Qt will tell
    const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + offset + path.size());
    const bool there = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), length) == 0 ||
                       errno == EAGAIN || errno == EINPROGRESS;
    ::close(fd);
    return there;
}

// Why the X11 display name cannot be opened, or nothing when it may be. Only a display of this
// machine ("[unix]:N[.S]") is looked for; one on another host is left to Qt.
QString MissingX11(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("DISPLAY is not set");
    static const QRegularExpression local(
        QStringLiteral("^(?:unix/)?(?:unix)?:(\\d+)(?:\\.\\d+)?$"));
    const QRegularExpressionMatch match = local.match(name);
    if (!match.hasMatch())
        return QString();
    const QByteArray socket = "/tmp/.X11-unix/X" + match.captured(1).toLatin1();
    if (Listening(socket) || Listening(socket, true))
        return QString();
    return QStringLiteral("X11 display %1 is not running").arg(name);
}

// Why no Wayland display can be opened, or nothing when one may: the socket that the Wayland
// library connects to, WAYLAND_DISPLAY (wayland-0 when unset) in XDG_RUNTIME_DIR.
QString MissingWayland()
{
    if (qEnvironmentVariableIsSet("WAYLAND_SOCKET"))
        return QString(); // a connection handed over already
    QString name = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (name.isEmpty())
        name = QStringLiteral("wayland-0");
    QString path = name;
    if (!QDir::isAbsolutePath(name)) {
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        if (runtime.isEmpty())
            return QStringLiteral("no Wayland display (XDG_RUNTIME_DIR is not set)");
        path = runtime + '/' + name;
    }
    if (Listening(QFile::encodeName(path)))
        return QString();
    return QStringLiteral("Wayland display %1 is not running").arg(name);
}

} // namespace

QString MissingDisplay(const QString &platform, const QString &display)
{
    QString asked = platform;
    if (asked.isEmpty())
        asked = qEnvironmentVariable("QT_QPA_PLATFORM");
    QStringList platforms = asked.split(u';', Qt::SkipEmptyParts);
    if (platforms.isEmpty()) {
        if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ||
            qEnvironmentVariable("XDG_SESSION_TYPE") == QStringLiteral("wayland"))
            platforms << QStringLiteral("wayland");
        platforms << QStringLiteral("xcb");
    }
    QStringList reasons;
    for (const QString &candidate : platforms) {
        const QString name = candidate.section(u':', 0, 0); // without the plugin's options
        QString reason;
        if (name == QStringLiteral("xcb"))
            reason = MissingX11(display.isEmpty() ? qEnvironmentVariable("DISPLAY") : display);
        else if (name.startsWith(QStringLiteral("wayland")))
            reason = MissingWayland();
        if (reason.isEmpty())
            return QString(); // this one may open, or is Qt's to judge
        if (!reasons.contains(reason))
            reasons << reason;
    }
    return QStringLiteral("cannot start without a display: %1")
        .arg(reasons.join(QStringLiteral(", and ")));
}
