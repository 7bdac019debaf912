/*
 * Each variable gives one stderr line, in the order given; an empty list prints nothing.
 */
#include "cli/unapplied_warnings.h"

#include <cstdio>

void PrintUnappliedWarnings(const std::vector<UnappliedVariable>& variables, const std::string& prefix) {
    for (const UnappliedVariable& variable : variables)
        std::fprintf(stderr, "velmora: warning: %snot applied: %s\n", prefix.c_str(),
                     DescribeUnapplied(variable).c_str());
}
