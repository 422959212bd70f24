#pragma once

#include "store/HiveKeys.h"

#include <QByteArray>

// The hive's text: the bytes of a registry export file turned into its keys and values
// (HiveKeys) and back, without any file. Failure is told by the return value only.

// Fills an empty hive from text (a byte order mark and CRLF line ends allowed) of at most
// MaxHiveSize bytes, which the hive keeps. Returns the 1-based number of the first line that
// does not parse, or 0 when all of them did. A file of more than MaxHiveItems keys and values is
// damaged at the line that passes the limit.
int ParseHive(const QByteArray &text, Hive &hive);

// The text of the hive: its text as read, with the lines of the values set and of the keys and
// values added or removed since written anew, in the text's own line ends. Every other byte
// stays as it was. The hive then describes the text returned; where lines were taken out (a key
// removed, a name given twice set), it is the text's parse, and keys and values found in it
// before are gone.
QByteArray HiveText(Hive &hive);
