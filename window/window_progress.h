// A run's progress shown in the window: the status text and the gauge of its status bar, and the window's
// waiting events handled where the run asks for it.
#pragma once

#include "run/run_progress.h"

class QLabel;
class QProgressBar;

class WindowProgress final : public RunProgress {
  public:
    WindowProgress(QLabel& statusPanel, QProgressBar& gauge) : statusPanel_(statusPanel), gauge_(gauge) {}

    void SetStatus(const std::string& text) override;
    void SetGauge(int maximum, int value) override;
    void ProcessMessages() override;

  private:
    QLabel& statusPanel_;
    QProgressBar& gauge_;
};
