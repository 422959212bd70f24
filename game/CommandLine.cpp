#include "game/CommandLine.h"

#include "game/DisplayCheck.h"
#include "platform/Translation.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <iterator>

namespace
{

// The options QGuiApplication, QApplication and the X11 platform take for themselves, with and
// without a value. They are named here only so that they are not refused as unknown.
const char *const QtOptionsWithValue[] = {
    "platform",      "platformpluginpath",
    "platformtheme", "plugin",
    "qmljsdebugger", "qwindowgeometry",
    "geometry",      "qwindowtitle",
    "title",         "qwindowicon",
    "icon",          "session",
    "style",         "stylesheet",
    "display",       "name",
    "visual",        "ncols",
    "cmap",
};
const char *const QtFlags[] = {"reverse", "widgetcount", "sync", "nograb", "dograb", "testability"};
// Those of them that Qt 6 takes in the form -style=fusion as well.
const char *const QtOptionsWithEquals[] = {"style", "stylesheet", "qmljsdebugger"};

void Print(FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
}

// Qt takes most of its options only as words of their own (-platform offscreen): given as
// -platform=offscreen, it would pass over them and the game would open elsewhere. Returns the
// first one given so that Qt does not take so, or nothing.
QString QtOptionWithEquals(const QStringList &arguments)
{
    const auto isOneOf = [](const QString &name, const auto &names) {
        return std::any_of(std::begin(names), std::end(names),
                           [&](const char *option) { return name == QLatin1String(option); });
    };
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == QStringLiteral("--"))
            break;
        if (!argument.startsWith(u'-'))
            continue;
        const QString word = argument.mid(argument.startsWith(QStringLiteral("--")) ? 2 : 1);
        const QString name = word.section(u'=', 0, 0);
        const bool withValue = isOneOf(name, QtOptionsWithValue);
        if (!withValue && !isOneOf(name, QtFlags))
            continue;
        if (word.contains(u'=')) {
            if (!isOneOf(name, QtOptionsWithEquals))
                return argument;
        } else if (withValue) {
            ++i; // its value, whatever it looks like
        }
    }
    return QString();
}

} // namespace

std::optional<int> ReadCommandLine(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    QCommandLineParser parser;
    // Qt's options are words after one dash (-platform), not bundles of letters.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Not addHelpOption(): its --help-all would list Qt's options, which need an application
    // object to be listed.
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    parser.addOption(help);
    const QCommandLineOption version = parser.addVersionOption();
    for (const char *name : QtOptionsWithValue) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        parser.addOption(option);
    }
    for (const char *name : QtFlags) {
        QCommandLineOption option(QString::fromLatin1(name));
        parser.addOption(option);
    }
    // The usage is one text of ours rather than the parser's: without an application object the
    // parser's own words would stay English whatever the language.
    const QString usage =
        Translated("CommandLine",
                   QT_TRANSLATE_NOOP("CommandLine",
                                     "Использование: sdvigunki [параметры]\n"
                                     "Сдвигунки, игра в пятнашки: расставьте фишки по порядку "
                                     "стрелками на клавиатуре или мышью.\n"
                                     "Принимаются и собственные параметры Qt, такие как -platform, "
                                     "-display и -style.\n"
                                     "\n"
                                     "Параметры:\n"
                                     "  -h, --help     Показать эту справку.\n"
                                     "  -v, --version  Показать сведения о версии.\n"));

    QString error;
    if (!parser.parse(arguments))
        error = parser.errorText();
    else if (!parser.positionalArguments().isEmpty())
        error =
            QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().first());
    else if (const QString option = QtOptionWithEquals(arguments); !option.isEmpty())
        error = QStringLiteral("Qt's option '%1' takes its value as the next argument: '%2'.")
                    .arg(option, option.section(u'=', 0, 0) + u' ' + option.section(u'=', 1));
    if (!error.isEmpty()) {
        Print(stderr, QStringLiteral("sdvigunki: %1\n\n%2").arg(error, usage));
        return 1;
    }
    if (parser.isSet(help)) {
        Print(stdout, usage);
        return 0;
    }
    if (parser.isSet(version)) {
        Print(stdout, QStringLiteral("sdvigunki " SDVIGUNKI_VERSION "\n"));
        return 0;
    }
    const QString missing = MissingDisplay(parser.value(QStringLiteral("platform")),
                                           parser.value(QStringLiteral("display")));
    if (!missing.isEmpty()) {
        Print(stderr, QStringLiteral("sdvigunki: %1\n").arg(missing));
        return 1;
    }
    return std::nullopt;
}
