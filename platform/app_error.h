// The program's general error: every failure inside the program is raised as one of these, carrying the
// message that the user may be shown. The message "-1" means a failure that needs no text of its own.
#pragma once

#include <stdexcept>
#include <string>

class AppError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Raised by StrToInt for text that is no valid integer ("'%s' is not a valid integer value").
class ConvertError : public AppError {
  public:
    using AppError::AppError;
};
