#include "platform/Translation.h"

#include <QTranslator>

namespace
{

// Whether a locale name (language_TERRITORY.codeset@modifier) is the C or POSIX locale.
bool IsCLocale(const QString &locale)
{
    const QString name = locale.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
    return name.isEmpty() || name == QLatin1String("C") || name == QLatin1String("POSIX");
}

// Russian for the C locale, which speaks the design's language, and for Russian; English for
// any other language, which the program has no texts of its own for.
Language LanguageOfLocale(const QString &locale)
{
    if (IsCLocale(locale))
        return Language::Russian;
    const QString language = locale.section(QLatin1Char('_'), 0, 0)
                                 .section(QLatin1Char('.'), 0, 0)
                                 .section(QLatin1Char('@'), 0, 0);
    return language == QLatin1String("ru") ? Language::Russian : Language::English;
}

} // namespace

Language LanguageOf(const QProcessEnvironment &environment)
{
    // The messages' locale as the C library takes it: the first of these that is set and not
    // empty.
    QString locale;
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locale = environment.value(QLatin1String(name));
        if (!locale.isEmpty())
            break;
    }
    // As gettext does, LANGUAGE is passed over under the C locale. Its first language decides:
    // the program speaks every language, the others in English.
    const QStringList languages =
        environment.value(QStringLiteral("LANGUAGE")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (!IsCLocale(locale) && !languages.isEmpty())
        return LanguageOfLocale(languages.first());
    return LanguageOfLocale(locale);
}

Language ProgramLanguage()
{
    static const Language language = LanguageOf(QProcessEnvironment::systemEnvironment());
    return language;
}

QTranslator &ProgramTranslation()
{
    static QTranslator translation;
    static const bool loaded [[maybe_unused]] =
        ProgramLanguage() == Language::English &&
        translation.load(QStringLiteral(":/translations/sdvigunki_en.qm"));
    return translation;
}

QString Translated(const char *context, const char *text)
{
    const QString translated = ProgramTranslation().translate(context, text);
    return translated.isEmpty() ? QString::fromUtf8(text) : translated;
}
