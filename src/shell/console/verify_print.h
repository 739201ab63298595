#pragma once
// What --verify prints.

#include <cstdio>

#include "shell/verify/verify.h"

namespace shell {

// The report for a person, ending in one line to act on: "every table verified", "N differences" or
// "N tables could not be verified". Everything taken from a file is made printable.
void PrintVerifyReport(const VerifyReport& report, std::FILE* out);

}  // namespace shell
