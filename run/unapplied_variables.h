// Variables a run could not apply: the PDF is written all the same (the status says "Process complete!"),
// and the window and the command line tell the user which variables kept the vendor's text or address.
#pragma once

#include <string>
#include <vector>

struct UnappliedVariable {
    std::string TaggedText;  // the text searched for, or the link's address
    bool IsLink = false;
    std::string Page;
    std::string Reason;  // why, in words for the user
};

// One line for a variable: text "Olivia Brandt" on page 2: the text is not on its page
std::string DescribeUnapplied(const UnappliedVariable& variable);

// The window's one message after a run that left variables unapplied: a sentence, then a line for each
// (at most maxLines, then how many more).
std::string UnappliedMessage(const std::vector<UnappliedVariable>& variables, std::size_t maxLines = 25);
