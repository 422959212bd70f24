#pragma once

#include <QString>

// The registry accessor: a short-lived object through which one handler opens a key under
// HKEY_LOCAL_MACHINE, reads or writes its values and closes it again.
//
// The keys live in one hive file, $XDG_CONFIG_HOME/sdvigunki/registry.reg, in the text syntax of
// registry export files. Every operation reads the file afresh; every write is a
// read-modify-write under a lock file beside the hive and is saved atomically, so a crash never
// leaves a torn file and two running copies never lose each other's values. A hive that does not
// parse is never overwritten: every operation then fails with "Settings file %s is damaged at
// line %d", and DeleteKey moves the damaged file aside to registry.reg.damaged.
class TRegistry
{
public:
    TRegistry() = default;
    ~TRegistry() { CloseKey(); }
    TRegistry(const TRegistry &) = delete;
    TRegistry &operator=(const TRegistry &) = delete;

    // Key paths are relative to HKEY_LOCAL_MACHINE, with "\" between the names, such as
    // "Software\Brelkon". Opening with canCreate creates the key and any missing key above it.
    // Returns whether the key is open afterwards; after a failure no key is open.
    bool OpenKey(const QString &key, bool canCreate);
    void CloseKey();

    // Value names compare without regard to ASCII case.
    bool ValueExists(const QString &name) const;
    // A missing value, an empty one or no open key reads as "". REG_SZ and REG_EXPAND_SZ give
    // their text up to the first zero byte; any other type fails with "Invalid data type for '%s'".
    QString ReadString(const QString &name) const;
    // A REG_DWORD gives its signed number; a missing value, no open key or data longer than four
    // bytes fails with "Failed to get data for '%s'", another type with "Invalid data type for
    // '%s'".
    int ReadInteger(const QString &name) const;
    // Creates or replaces the value, whatever type it had; fails with "Failed to set data for '%s'"
    // when there is no open key or the hive cannot be saved.
    void WriteString(const QString &name, const QString &value);
    void WriteInteger(const QString &name, int value);

    // Deletes the key with all its values and subkeys. Reports whether it was deleted.
    bool DeleteKey(const QString &key);

    // The hive file: $XDG_CONFIG_HOME/sdvigunki/registry.reg.
    static QString HivePath();

private:
    QString OpenPath; // the open key's path, empty while none is open
};
