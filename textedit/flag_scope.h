// Sets a flag for the life of a scope and clears it however the scope is left, so that an error inside a
// read-ahead pass does not leave the engine in that pass's mode.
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
