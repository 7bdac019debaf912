// Ends velmora cleanly when it is interrupted (SIGINT, SIGTERM, SIGHUP) or its --timeout passes: the hidden
// temporary files of outputs being written are removed (the engine's and the program's own), the command
// says what it had done, and the program ends at once with 128 + the signal's number, or 124 after the
// timeout (as timeout(1) does). Nothing under a final name is ever partial: outputs are renamed into place
// only once complete.
#pragma once

#include <functional>
#include <string>
#include <thread>

class InterruptGuard {
  public:
    // Told why the program ends ("interrupted by SIGTERM", "timed out after 5 s"); prints what was done.
    using Report = std::function<void(const std::string& why)>;

    // Must be made before the command starts any thread: the signals are blocked in this thread and in
    // every thread started later, and handled by a thread of the guard. timeoutSeconds <= 0: no timeout.
    InterruptGuard(Report report, double timeoutSeconds);
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

  private:
    void Watch();

    Report report_;
    double timeoutSeconds_;
    int signals_ = -1;  // signalfd of the blocked signals
    int timer_ = -1;    // timerfd of the timeout
    int stop_ = -1;     // eventfd that ends the watch
    std::thread watcher_;
};

// The value of --timeout: seconds, a positive number (decimals allowed). Raises UsageError otherwise.
double ParseTimeout(const std::string& text);
