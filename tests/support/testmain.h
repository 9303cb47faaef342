#pragma once

#include "toolkit/tapplication.h"

#include <QTest>

/// A test program's main: the tests run inside the program's own application object, so that
/// titles, the error box and the component registry behave as in the program.
#define TIVELMAR_TEST_MAIN(TestClass)                                                                        \
    int main(int argc, char *argv[])                                                                         \
    {                                                                                                        \
        tivelmar::TApplication app(argc, argv);                                                              \
        TestClass test;                                                                                      \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&test, argc, argv);                                                              \
    }
