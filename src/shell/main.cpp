#include <cstdio>
#include <cstring>

#include "platform/build_info.h"
#include "platform/owned_threads.h"
#include "shell/lifecycle.h"

int main(int argc, char** argv) {
    // "vireon --version" answers and starts nothing: no window, no log, no hand-off.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        const char* commit = build::commit();
        std::printf(*commit ? "Vireon %s (%s)\n" : "Vireon %s\n", build::version(), commit);
        return 0;
    }
    const int code = shell::runApplication(argc, argv);
    // A helper thread still held by a peer that never answered must not meet the statics
    // destroyed after main.
    threads::endProcessIfThreadsLeft(code);
    return code;
}
