#pragma once
// main() for widget tests: the program's own application object, so that
// failures in handlers reach the error box as they do in the program.

#include "shell/TApplication.h"

#include <QTest>

#define DESKTRIO_TEST_MAIN(TestObject)                 \
    int main(int argc, char** argv)                    \
    {                                                  \
        TApplication application(argc, argv);          \
        application.Initialize();                      \
        TestObject test;                               \
        return QTest::qExec(&test, argc, argv);        \
    }
