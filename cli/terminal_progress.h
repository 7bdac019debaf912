// Progress of a run on the terminal: one line on stderr with the status text, a bar and the percentage,
// redrawn in place. Only used when stderr is a terminal.
#pragma once

#include <cstdio>
#include <string>

#include "run/run_progress.h"

class TerminalProgress final : public RunProgress {
  public:
    explicit TerminalProgress(std::FILE* out) : out_(out) {}
    ~TerminalProgress() override;  // wipes the line
    void SetStatus(const std::string& text) override;
    void SetGauge(int maximum, int value) override;
    void ProcessMessages() override {}

  private:
    void Draw();
    std::FILE* out_;
    std::string status_;
    int maximum_ = 100;
    int value_ = 0;
    int drawnPercent_ = -1;
    bool drawn_ = false;
};

// True when the stream is a terminal.
bool IsTerminal(std::FILE* stream);
