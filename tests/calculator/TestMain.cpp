// The engine tests start like the program: in the engine's floating-point
// environment.

#include "calculator/FloatEnvironment.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    InitFloatEnvironment();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
