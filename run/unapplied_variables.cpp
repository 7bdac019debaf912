/*
 * Words the report on variables a run left unapplied, one line per variable.
 */
#include "run/unapplied_variables.h"

std::string DescribeUnapplied(const UnappliedVariable& variable) {
    return std::string(variable.IsLink ? "link" : "text") + " \"" + variable.TaggedText + "\" on page " +
           variable.Page + ": " + variable.Reason;
}

std::string UnappliedMessage(const std::vector<UnappliedVariable>& variables, std::size_t maxLines) {
    const std::size_t count = variables.size();
    std::string message =
        "The rebranded PDF was written, but " +
        (count == 1 ? std::string("1 variable was") : std::to_string(count) + " variables were") +
        " not applied: the PDF still has the original text or address there.\n";
    // Each line brings its own leading newline, so the first follows a blank line and the message
    // ends without one.
    for (std::size_t i = 0; i < count && i < maxLines; ++i) message += "\n" + DescribeUnapplied(variables[i]);
    // With 27 variables and maxLines 25 this adds "... and 2 more."; the test also keeps the
    // unsigned subtraction from wrapping.
    if (count > maxLines) message += "\n... and " + std::to_string(count - maxLines) + " more.";
    return message;
}
