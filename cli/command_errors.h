// How a velmora command fails: each error carries the message for stderr and decides the exit status.
#pragma once

#include <stdexcept>

// Wrong use of the command line (unknown option, missing or malformed argument): exit status 2.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The command could not do its work (bad package, unknown variable, failed run): exit status 1.
class CommandFailure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;
// With --strict: the PDF was written, but some variable was not applied.
inline constexpr int kExitNotApplied = 3;
