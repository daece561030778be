// Where the batch job's password comes from, safest first: "-p -" reads one line from
// standard input (without echo on a terminal); without -p the environment variable
// PENDRAVISOR_PASSWORD; else the argument of -p, which every local user can see in the
// process list until main() has overwritten it.
#pragma once

#include <string>

#include "app/CommandLine.h"

namespace svx {

inline constexpr const char* kPasswordVariable = "PENDRAVISOR_PASSWORD";

// Replaces "-" by the line read from `fd`, or takes the variable when -p was not given.
// False with the reason (German) when standard input holds no line.
bool ResolveBatchPassword(CBatchArgs& args, std::string& why, int fd = 0);

// Overwrites an argument in place, so the process list no longer shows it.
void WipeArgument(char* arg);

} // namespace svx
