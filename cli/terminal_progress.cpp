#include "cli/terminal_progress.h"

#include <unistd.h>

#include <algorithm>

bool IsTerminal(std::FILE* stream) {
    return isatty(fileno(stream)) == 1;
}

// The final status goes to stdout, so the progress line is wiped rather than left standing.
TerminalProgress::~TerminalProgress() {
    if (drawn_) {
        std::fputs("\r\033[K", out_);
        std::fflush(out_);
    }
}

void TerminalProgress::SetStatus(const std::string& text) {
    status_ = text;
    drawnPercent_ = -1;
    Draw();
}

void TerminalProgress::SetGauge(int maximum, int value) {
    maximum_ = maximum;
    value_ = value;
    Draw();
}

void TerminalProgress::Draw() {
    constexpr int kBarWidth = 30;
    const int percent = maximum_ > 0 ? std::clamp(static_cast<int>(100LL * value_ / maximum_), 0, 100) : 0;
    if (percent == drawnPercent_) return;  // redraw only when something visible changes
    drawnPercent_ = percent;
    const int filled = percent * kBarWidth / 100;
    std::fprintf(out_, "\r\033[K%s [%s%s] %3d%%", status_.c_str(), std::string(filled, '#').c_str(),
                 std::string(kBarWidth - filled, ' ').c_str(), percent);
    std::fflush(out_);
    drawn_ = true;
}
