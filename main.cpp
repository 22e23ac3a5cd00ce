// The program entry. Desktrio stands on Qt, GStreamer and some sixty
// libraries below them, and loading them all takes tens of milliseconds
// before a line of the program runs; a session that ends just after it has
// started the program would kill it meanwhile. So the entry links nothing but
// the C library: it first makes SIGTERM, SIGINT and SIGHUP end the program at
// once with exit code 0 (there is no window yet to close, and nothing is ever
// saved), then loads the program itself (program.cpp, the module
// desktrio-program.so) and runs it. Once the window
// shows, the window takes the signals over as a close (shell/SessionEnd.h),
// and gives them back when it has gone. Started with SIGHUP ignored, as nohup
// does, it keeps ignoring it; SIGQUIT stays the C library's.

#include <dlfcn.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

namespace {

extern "C" void EndAtOnce(int)
{
    _exit(0);
}

void EndAtOnceOnTerminationSignals()
{
    struct sigaction action {};
    action.sa_handler = EndAtOnce;
    sigemptyset(&action.sa_mask);
    const int terminating[] = {SIGTERM, SIGINT, SIGHUP};
    for (const int signal : terminating) {
        struct sigaction former {};
        sigaction(signal, nullptr, &former);
        if (signal != SIGHUP || former.sa_handler != SIG_IGN)
            sigaction(signal, &action, nullptr);
    }
}

// The program lies in its own folder of the library directory once installed
// (DESKTRIO_PROGRAM_DIR from the entry's folder), and beside the entry in the
// build tree. Null, with dlerror() saying why, when it cannot be loaded.
void* LoadProgram()
{
    char folder[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", folder, sizeof folder - 1);
    folder[length > 0 ? length : 0] = '\0';
    if (char* slash = strrchr(folder, '/'))
        *slash = '\0';
    const char* const places[] = {"/" DESKTRIO_PROGRAM_DIR, ""};
    char path[sizeof folder + sizeof "/" DESKTRIO_PROGRAM_DIR "/desktrio-program.so"];
    for (const char* place : places) {
        snprintf(path, sizeof path, "%s%s/desktrio-program.so", folder, place);
        if (access(path, F_OK) == 0)
            break;
    }
    return dlopen(path, RTLD_NOW | RTLD_LOCAL);
}

}  // namespace

int main(int argc, char** argv)
{
    EndAtOnceOnTerminationSignals();
    using Run = int (*)(int, char**);
    void* program = LoadProgram();
    const auto run = program ? reinterpret_cast<Run>(dlsym(program, "DesktrioRun")) : nullptr;
    if (!run) {
        fprintf(stderr, "desktrio: the program could not be loaded: %s\n", dlerror());
        return 1;
    }
    return run(argc, argv);
}
