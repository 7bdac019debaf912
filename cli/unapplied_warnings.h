// The command line's report of variables a run could not apply: one warning line each on stderr.
#pragma once

#include <string>
#include <vector>

#include "run/unapplied_variables.h"

// "velmora: warning: <prefix>not applied: text "Olivia Brandt" on page 2: the text is not on its page"
void PrintUnappliedWarnings(const std::vector<UnappliedVariable>& variables, const std::string& prefix = "");
