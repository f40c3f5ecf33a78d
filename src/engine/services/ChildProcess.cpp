/*
 * Ties a child to its parent through one environment entry: the starting side replaces any
 * inherited entry with its own process id, and the child reads and removes it, requests SIGTERM on
 * Linux, then compares getppid() with that id.
 */
#include "engine/services/ChildProcess.h"

#include <unistd.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif

#include <csignal>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace kovra::ChildProcess {

namespace {
constexpr const char* PARENT_KEY = "KOVRA_PARENT_PID";
}

std::vector<char*> EnvironmentTiedToThisProcess(std::vector<std::string>& storage) {
    storage.clear();
    size_t keyLength = std::strlen(PARENT_KEY);
    for (char** e = environ; e && *e; ++e)
        if (std::strncmp(*e, PARENT_KEY, keyLength) != 0 || (*e)[keyLength] != '=') storage.emplace_back(*e);
    storage.push_back(std::string(PARENT_KEY) + "=" + std::to_string(::getpid()));
    std::vector<char*> env;
    // Pointers are taken only once storage is complete, since growing the vector can move short
    // strings together with their characters.
    for (std::string& s : storage) env.push_back(s.data());
    env.push_back(nullptr);
    return env;
}

void EndWithParentWhenAsked() {
    const char* parent = std::getenv(PARENT_KEY);
    if (!parent) return;
    long expected = std::strtol(parent, nullptr, 10);
    ::unsetenv(PARENT_KEY);
#if defined(__linux__)
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
#endif
    // The parent may have ended before the request was made: then no signal comes.
    if (expected > 0 && ::getppid() != static_cast<pid_t>(expected)) std::_Exit(1);
}

}  // namespace kovra::ChildProcess
