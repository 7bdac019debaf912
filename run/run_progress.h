// Where a rebranding run reports its progress: the window's status text and gauge, or the command line's
// terminal. The run calls these on its own thread, in the order of its steps.
#pragma once

#include <string>

class RunProgress {
  public:
    virtual ~RunProgress() = default;
    virtual void SetStatus(const std::string& text) = 0;
    // The gauge's maximum and value; the run always passes both.
    virtual void SetGauge(int maximum, int value) = 0;
    // Lets the caller handle what is waiting (the window's events): once per row while the records are
    // built and once at the end of a run.
    virtual void ProcessMessages() = 0;
};

// Reports nowhere (batch runs, callers that only want the result).
class SilentProgress final : public RunProgress {
  public:
    void SetStatus(const std::string&) override {}
    void SetGauge(int, int) override {}
    void ProcessMessages() override {}
};
