#pragma once

#include <QProcessEnvironment>
#include <QString>

class QTranslator;

// The languages the program speaks: Russian, its source language, and English, its one
// translation.
enum class Language { Russian, English };

// The language a process started with the given environment speaks: Russian where the messages'
// locale is Russian or C/POSIX, English for every other language; LANGUAGE, as gettext takes it,
// comes before the locale unless the locale is C/POSIX.
Language LanguageOf(const QProcessEnvironment &environment);

// The language of this process.
Language ProgramLanguage();

// The program's own translation for ProgramLanguage(), loaded on first use; empty under Russian,
// whose texts are the source.
QTranslator &ProgramTranslation();

// A text of the program in ProgramLanguage(), for code that runs before the application object
// exists (QCoreApplication::translate needs one). The text is given as
// QT_TRANSLATE_NOOP(context, text) with the same context, so that lupdate finds it.
QString Translated(const char *context, const char *text);
