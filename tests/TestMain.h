#pragma once

#include "platform/Application.h"

#include <QTest>

// Runs a Qt Test class under the program's own application object, so that keys are watched and
// modal windows run as in the real program. The windows speak the design's language (that of the
// C locale) whatever the machine's locale.
#define APPLICATION_TEST_MAIN(TestClass) APPLICATION_TEST_MAIN_IN(TestClass, "C.UTF-8")

// The same under the given locale, which decides the language before the application starts.
#define APPLICATION_TEST_MAIN_IN(TestClass, locale)                                                \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        qputenv("LC_ALL", locale);                                                                 \
        qunsetenv("LANGUAGE");                                                                     \
        Application app(argc, argv);                                                               \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
