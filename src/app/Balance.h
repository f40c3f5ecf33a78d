// `kovra balance`: plays bot runs of every level and vehicle pair in child processes of this
// program and reports damage and coin bands per pair (CSV, an SVG picture, a summary on stdout),
// so that prices and content can be tuned against what runs really pay. Main thread only.
#pragma once

#include <string>
#include <vector>

namespace kovra {

// `args` after the word "balance". Exit codes as for a run: 0 done, 1 failed, 2 bad input.
int RunBalance(const std::vector<std::string>& args, const std::string& programPath);

}  // namespace kovra
