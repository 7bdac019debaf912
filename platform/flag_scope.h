// Sets a flag for the life of a scope and clears it however the scope is left (an error, an early return),
// so that a pass or a handler that must not run twice at once never leaves its flag set.
#pragma once

class FlagScope {
  public:
    explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagScope() { flag_ = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

  private:
    bool& flag_;
};
