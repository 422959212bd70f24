// The settings hive's text read as the program reads it, from memory: every parse that succeeds
// is looked up as the program looks values up, written back, and the text written must parse
// again to the same text.
#include "HiveText.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Hive hive;
    if (ParseHive(QByteArrayView(data, qsizetype(size)), hive) != 0)
        return 0;
    if (HiveKey *key = FindKey(hive.Root, KeyNames(QStringLiteral("Software\\Brelkon"))))
        for (const char *name : {"InstDir", "SkinPath", "Pos1Name", "Pos1Xod"})
            FindValue(*key, QString::fromLatin1(name));
    const QByteArray text = HiveText(hive);
    Hive again;
    if (ParseHive(text, again) != 0 || HiveText(again) != text)
        std::abort();
    return 0;
}
