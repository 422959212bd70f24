#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>

// The settings file of this run (the one under XDG_CONFIG_HOME, which a StartFolder sets), as
// tests write and read it whole.

// A settings folder of its own (XDG_CONFIG_HOME) while it lives, for the store's tests, which
// need no start folder.
class SettingsFolder
{
public:
    SettingsFolder();
    // False when the folder could not be made or the store would not use it.
    [[nodiscard]] bool ready() const;
    QString path() const { return Dir.path(); }
    QString filePath(const QString &name) const { return Dir.filePath(name); }

private:
    QTemporaryDir Dir;
};

// The writers' lock as another copy of the game holds it: on an open file description of its
// own, which the kernel treats as another holder even within this process.
class HeldLock
{
public:
    HeldLock();
    ~HeldLock() { Release(); }
    HeldLock(const HeldLock &) = delete;
    HeldLock &operator=(const HeldLock &) = delete;
    [[nodiscard]] bool Take();
    void Release();

private:
    int Fd;
};

// A settings file holding the game's key and nothing else, exactly as the store writes it.
inline const QByteArray HiveHeader = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Brelkon]\n";
// The line of a hex value named name of count bytes, wrapped after firstLine bytes and then every
// lineBytes, as regedit and people wrap it.
QByteArray HexValue(const QByteArray &name, int count, int firstLine, int lineBytes);

// Writes text as the settings file, replacing it; false, with the reason on the test log, when
// it could not.
[[nodiscard]] bool WriteHive(const QByteArray &text);
// The settings file's bytes; empty when there is none.
QByteArray ReadHive();
// Stores a record table that no result can enter, so that a solve asks for no name.
[[nodiscard]] bool ForbidRecords();
// The temporary files of saves left beside the settings file.
QStringList SaveLeftovers();
// The text of the failure that action, a use of the settings, raises; empty when it raises none.
QString FailureOf(const std::function<void()> &action);
// The same with the failure's details after it, on a line of their own.
QString FailureWithDetailsOf(const std::function<void()> &action);
