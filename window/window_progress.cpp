#include "window/window_progress.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <algorithm>

void WindowProgress::SetStatus(const std::string& text) {
    statusPanel_.setText(QString::fromStdString(text));
    // Painted at once: the replacement loop handles no events until the run ends.
    statusPanel_.repaint();
}

void WindowProgress::SetGauge(int maximum, int value) {
    // A range of 0 to 0 would turn the gauge into a busy indicator; an empty list shows 0 % instead.
    gauge_.setRange(0, std::max(maximum, 1));
    gauge_.setValue(std::clamp(value, 0, gauge_.maximum()));
    gauge_.repaint();
}

void WindowProgress::ProcessMessages() {
    QCoreApplication::processEvents();
}
