#pragma once

#include "Application.h"

#include <QTest>

// Runs a Qt Test class under the program's own application object, so that keys are watched and
// modal windows run as in the real program.
#define APPLICATION_TEST_MAIN(TestClass)                                                           \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        Application app(argc, argv);                                                               \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
