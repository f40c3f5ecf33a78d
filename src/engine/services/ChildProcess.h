// Children of this program that must not outlive it (the clip maker, the balance runs): they are
// started with an environment that names their parent, and the program, started so, asks the
// kernel to end it when that parent ends, however it ends (a kill included). Any thread.
#pragma once

#include <string>
#include <vector>

namespace kovra::ChildProcess {

// This process's environment plus the entry that ties a child to this process, for posix_spawn
// (the pointers into `storage` stay valid while it lives).
std::vector<char*> EnvironmentTiedToThisProcess(std::vector<std::string>& storage);

// Called first in main(): when started tied to a parent, ends with it (SIGTERM), and at once when
// that parent is already gone. The entry is removed, so this process's own children are tied to
// it in turn only when it asks for that.
void EndWithParentWhenAsked();

}  // namespace kovra::ChildProcess
