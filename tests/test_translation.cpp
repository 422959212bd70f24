// The language chosen from the locale's variables, and the program's texts looked up before the
// application object exists.
#include "platform/Translation.h"

#include <QTest>

Q_DECLARE_METATYPE(Language)

class TestTranslation : public QObject
{
    Q_OBJECT

private slots:
    // English here, so that the texts below are looked up in the translation; the language is
    // read once, at the first look-up.
    void initTestCase()
    {
        qputenv("LC_ALL", "en_US.UTF-8");
        qunsetenv("LANGUAGE");
    }

    void languageOfTheLocale_data()
    {
        QTest::addColumn<QString>("lcAll");
        QTest::addColumn<QString>("lcMessages");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("language"); // LANGUAGE; "-" for unset
        QTest::addColumn<Language>("spoken");
        const auto row = [](const char *name, const char *lcAll, const char *lcMessages,
                            const char *lang, const char *language, Language spoken) {
            QTest::newRow(name) << lcAll << lcMessages << lang << language << spoken;
        };
        const Language ru = Language::Russian, en = Language::English;
        row("nothing set: the C locale", "-", "-", "-", "-", ru);
        row("C", "-", "-", "C", "-", ru);
        row("POSIX", "-", "-", "POSIX", "-", ru);
        row("C.UTF-8", "-", "-", "C.UTF-8", "-", ru);
        row("Russian", "-", "-", "ru_RU.UTF-8", "-", ru);
        row("Russian of Ukraine", "-", "-", "ru_UA.UTF-8", "-", ru);
        row("Russian with no territory", "-", "-", "ru", "-", ru);
        row("English", "-", "-", "en_US.UTF-8", "-", en);
        row("German", "-", "-", "de_DE.UTF-8", "-", en);
        row("Ukrainian", "-", "-", "uk_UA.UTF-8", "-", en);
        row("Serbian with a modifier", "-", "-", "sr_RS@latin", "-", en);
        row("messages Russian, LANG English", "-", "ru_RU.UTF-8", "en_US.UTF-8", "-", ru);
        row("messages English, LANG Russian", "-", "en_US.UTF-8", "ru_RU.UTF-8", "-", en);
        row("LC_ALL over the messages", "ru_RU.UTF-8", "en_US.UTF-8", "-", "-", ru);
        row("LC_ALL over LANG", "en_US.UTF-8", "-", "ru_RU.UTF-8", "-", en);
        row("LC_ALL C over LANG", "C", "-", "en_US.UTF-8", "-", ru);
        row("LC_ALL empty counts as unset", "", "", "en_US.UTF-8", "-", en);
        row("LANGUAGE English over Russian", "-", "-", "ru_RU.UTF-8", "en:ru", en);
        row("LANGUAGE Russian over English", "-", "-", "en_US.UTF-8", "ru", ru);
        row("LANGUAGE with a territory", "-", "-", "en_US.UTF-8", "ru_RU:en", ru);
        row("LANGUAGE over LC_ALL", "ru_RU.UTF-8", "-", "-", "en", en);
        row("LANGUAGE's empty entries passed over", "-", "-", "en_US.UTF-8", "::ru", ru);
        row("LANGUAGE's first language decides", "-", "-", "ru_RU.UTF-8", "de:ru", en);
        row("LANGUAGE empty", "-", "-", "ru_RU.UTF-8", "", ru);
        row("LANGUAGE passed over under C", "-", "-", "C", "en", ru);
        row("LANGUAGE passed over with nothing set", "-", "-", "-", "en", ru);
        row("LANGUAGE passed over under C.UTF-8", "C.UTF-8", "-", "en_US.UTF-8", "en", ru);
        row("LANGUAGE of the C locale", "-", "-", "en_US.UTF-8", "C", ru);
    }
    void languageOfTheLocale()
    {
        QFETCH(QString, lcAll);
        QFETCH(QString, lcMessages);
        QFETCH(QString, lang);
        QFETCH(QString, language);
        QFETCH(Language, spoken);
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin"));
        const auto set = [&](const char *name, const QString &value) {
            if (value != QLatin1String("-"))
                environment.insert(QLatin1String(name), value);
        };
        set("LC_ALL", lcAll);
        set("LC_MESSAGES", lcMessages);
        set("LANG", lang);
        set("LANGUAGE", language);
        QCOMPARE(LanguageOf(environment), spoken);
    }

    // The translation is built into the program, and a text it lacks stays as it is.
    void textsBeforeTheApplication()
    {
        QCOMPARE(ProgramLanguage(), Language::English);
        QVERIFY(Translated("CommandLine", "Использование: sdvigunki [параметры]\n"
                                          "Сдвигунки, игра в пятнашки: расставьте фишки по "
                                          "порядку стрелками на клавиатуре или мышью.\n"
                                          "Принимаются и собственные параметры Qt, такие как "
                                          "-platform, -display и -style.\n"
                                          "\n"
                                          "Параметры:\n"
                                          "  -h, --help     Показать эту справку.\n"
                                          "  -v, --version  Показать сведения о версии.\n")
                    .startsWith(QStringLiteral("Usage: sdvigunki [options]\n")));
        QCOMPARE(Translated("CommandLine", "Нет такого текста"),
                 QStringLiteral("Нет такого текста"));
    }
};

QTEST_GUILESS_MAIN(TestTranslation)

#include "test_translation.moc"
