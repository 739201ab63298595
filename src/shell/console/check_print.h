#pragma once
// The dry run's report as text for a person: what would stop the run, grouped by table and column with
// the first examples, what the run would change without stopping, and one last line to act on:
// "ready to convert" or "N problems would stop the run". Everything taken from a file is made printable.

#include <cstdio>

#include "shell/check/check.h"

namespace shell {

void PrintCheckReport(const CheckReport& report, std::FILE* out);

}  // namespace shell
