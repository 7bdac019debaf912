// Command-line options of one velmora command: "--name VALUE", "--name=VALUE", flags, repeatable options
// and positional arguments; "--" ends the options. Anything else is a usage error.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "cli/command_errors.h"

struct OptionSpec {
    std::string Name;  // without the leading "--"
    bool TakesValue = false;
    bool Repeatable = false;
};

class ParsedArguments {
  public:
    bool Has(const std::string& name) const { return values_.count(name) > 0; }
    // The value of a single-valued option, or fallback when it was not given.
    std::string Value(const std::string& name, const std::string& fallback = "") const;
    // The value of an option that must be given; raises UsageError otherwise.
    std::string Required(const std::string& name) const;
    // Every value of a repeatable option, in command-line order.
    std::vector<std::string> Values(const std::string& name) const;
    const std::vector<std::string>& Positional() const { return positional_; }

  private:
    friend ParsedArguments ParseArguments(const std::vector<std::string>&, const std::vector<OptionSpec>&);
    std::map<std::string, std::vector<std::string>> values_;
    std::vector<std::string> positional_;
};

// Parses args (the command's own arguments, without the program and command names) against options.
// "--help" is always known (a flag). Raises UsageError for unknown options, missing values and single
// options given twice.
ParsedArguments ParseArguments(const std::vector<std::string>& args, const std::vector<OptionSpec>& options);
