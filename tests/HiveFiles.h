#pragma once

#include <QByteArray>

class StartFolder;

// The settings file of a start folder's runs, as tests write and read it whole.

// Writes text as the settings file, replacing it; false, with the reason on the test log, when
// it could not.
[[nodiscard]] bool WriteHive(const StartFolder &start, const QByteArray &text);
// The settings file's bytes; empty when there is none.
QByteArray ReadHive(const StartFolder &start);
// Stores a record table that no result can enter, so that a solve asks for no name.
[[nodiscard]] bool ForbidRecords(const StartFolder &start);
