// The main of every suite: the built-in kinds and formats are registered before any test
// runs, as every entry point of the program does.
#include "app/builtins.h"

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    vellora::registerBuiltins();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
