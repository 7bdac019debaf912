/*
 * Sorts a command's arguments into option values and positional arguments, checked against the
 * options that command declares. ParseArguments makes one pass and throws on the first error, so a
 * caller gets a complete result or none. An option's values are stored under its name as a list,
 * with an empty string for a flag. The lookups rely on this: a name that is present has at least
 * one value.
 */
#include "cli/arguments.h"

#include <algorithm>

std::string ParsedArguments::Value(const std::string& name, const std::string& fallback) const {
    auto it = values_.find(name);
    return it == values_.end() ? fallback : it->second.back();
}

std::string ParsedArguments::Required(const std::string& name) const {
    auto it = values_.find(name);
    if (it == values_.end()) throw UsageError("missing option --" + name);
    return it->second.back();
}

std::vector<std::string> ParsedArguments::Values(const std::string& name) const {
    auto it = values_.find(name);
    return it == values_.end() ? std::vector<std::string>{} : it->second;
}

ParsedArguments ParseArguments(const std::vector<std::string>& args, const std::vector<OptionSpec>& options) {
    ParsedArguments parsed;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // An empty argument or a lone "-" is too short to be an option and counts as positional,
        // while "-x" is refused until "--" has ended the options.
        if (optionsEnded || arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
            if (!optionsEnded && arg.size() > 1 && arg[0] == '-') throw UsageError("unknown option " + arg);
            parsed.positional_.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        const size_t equals = arg.find('=');
        // Only the first "=" splits: "--set=a=b" gives the name "set" and the value "a=b".
        const std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        if (name == "help") {
            parsed.values_[name].push_back("");
            continue;
        }
        auto spec =
            std::find_if(options.begin(), options.end(), [&](const OptionSpec& o) { return o.Name == name; });
        if (spec == options.end()) throw UsageError("unknown option --" + name);
        std::string value;
        if (spec->TakesValue) {
            if (equals != std::string::npos) {
                value = arg.substr(equals + 1);
            } else if (i + 1 < args.size()) {
                // The next argument is taken as the value whatever it looks like, even if it
                // starts with "--".
                value = args[++i];
            } else {
                throw UsageError("option --" + name + " needs a value");
            }
        } else if (equals != std::string::npos) {
            throw UsageError("option --" + name + " takes no value");
        }
        auto& slot = parsed.values_[name];
        // A flag stores an empty string too, so a repeated flag is also caught here; "help" has
        // left the loop earlier and may be repeated.
        if (!slot.empty() && !spec->Repeatable) throw UsageError("option --" + name + " given twice");
        slot.push_back(value);
    }
    return parsed;
}
