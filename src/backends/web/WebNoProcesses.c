/* A page starts no programs: emscripten's C library has no posix_spawnp, which the desktop's
   address opener (replaced by WebPage's new tab) and the balance report (not offered here) call.
   Any call fails with ENOSYS, as a system without the call would answer. */
#include <errno.h>
#include <spawn.h>

int posix_spawnp(pid_t* pid, const char* file, const posix_spawn_file_actions_t* actions,
                 const posix_spawnattr_t* attributes, char* const argv[], char* const envp[]) {
    (void)pid, (void)file, (void)actions, (void)attributes, (void)argv, (void)envp;
    return ENOSYS;
}
