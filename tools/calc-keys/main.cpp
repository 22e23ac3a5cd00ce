// calc-keys: one answer line on standard output for each command line on
// standard input, flushed at once, so that a checker can talk to it line by
// line. See KeysProtocol.h for the commands.

#include "tools/calc-keys/KeysProtocol.h"

#include "calculator/FloatEnvironment.h"

#include <iostream>
#include <string>

int main()
{
    InitFloatEnvironment();
    KeysProtocol protocol;
    std::string line;
    while (std::getline(std::cin, line))
        std::cout << protocol.Answer(line) << '\n' << std::flush;
    return 0;
}
