// Peak resident memory of the settings store over a given settings file, as the program uses it:
// start-up (the key opened, the defaults seeded, the folders read), then one save (a skin folder
// chosen with F4). Prints the peak after each, and the failure when the file is refused.
// XDG_CONFIG_HOME names the settings folder. Usage: hive_memory START_DIR
#include "platform/PlatformError.h"
#include "store/Registry.h"
#include "store/Settings.h"

#include <QCoreApplication>
#include <cstdio>
#include <sys/resource.h>

namespace
{

double PeakMegabytes()
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: hive_memory START_DIR\n");
        return 2;
    }
    const QString startDir = QString::fromLocal8Bit(argv[1]);
    for (const char *step : {"start", "save"}) {
        try {
            TRegistry registry;
            if (qstrcmp(step, "start") == 0) {
                SeedSettings(registry, startDir);
                registry.ReadString(QStringLiteral("InstDir"));
                registry.ReadString(QStringLiteral("SkinPath"));
            } else {
                registry.OpenKey(SettingsKey, true);
                registry.WriteString(QStringLiteral("SkinPath"), startDir + "/skin2/");
            }
        } catch (const std::exception &failure) {
            std::printf("%s refused: %s\n", step, failure.what());
        }
        std::printf("peak_mb %s %.1f\n", step, PeakMegabytes());
    }
    return 0;
}
