// `kovra events`: prints the analytics events kept in the data folder's queue. Main thread.
#pragma once

#include "app/CommandLine.h"

namespace kovra {

// Exit codes: 0 listed (also when nothing was ever logged), 1 the queue cannot be read.
int RunEvents(const CommandLine& options);

}  // namespace kovra
