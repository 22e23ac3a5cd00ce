/*
 * Compacts argv in place: kept words move down over dropped ones, which is safe because kept never
 * passes i.
 */
#include "shell/CommandLine.h"

#include <cstring>

namespace {

// Qt takes its options with one dash or two.
bool IsOption(const char* word, const char* name)
{
    if (word[0] != '-')
        return false;
    const char* bare = word[1] == '-' ? word + 2 : word + 1;
    return std::strcmp(bare, name) == 0;
}

}  // namespace

int& KeepWhereToRun(int& argc, char** argv)
{
    int kept = argc > 0 ? 1 : 0;
    for (int i = 1; i < argc; ++i) {
        // An option in last place has no value and is dropped; otherwise the next word is kept
        // unread, even if it starts with a dash.
        if ((IsOption(argv[i], "platform") || IsOption(argv[i], "display")) && i + 1 < argc) {
            argv[kept++] = argv[i];
            argv[kept++] = argv[++i];
        }
    }
    for (int i = kept; i < argc; ++i)
        argv[i] = nullptr;
    argc = kept;
    return argc;
}
