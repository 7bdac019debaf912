/*
 * Turns signals and the timeout into readable descriptors, so that one watcher thread can wait for
 * them and for the command's end in a single poll. The constructor blocks the signals, opens the
 * descriptors and starts the thread last; the destructor wakes the thread, joins it and restores
 * delivery. When a signal or the timeout comes first, the watcher itself cleans up, reports and
 * ends the process, and the destructor never runs.
 */
#include "cli/interrupt_guard.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "cli/command_errors.h"
#include "pdflib/dynapdf.h"
#include "platform/atomic_file.h"

namespace {

sigset_t HandledSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

[[noreturn]] void ThrowErrno(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace

double ParseTimeout(const std::string& text) {
    double seconds = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    // from_chars stops at the first character it cannot use, so the end check rejects "5s"; it
    // also accepts "inf" and "nan", which the finite check rejects.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(seconds) || seconds <= 0)
        throw UsageError("--timeout needs a number of seconds above 0, not \"" + text + "\"");
    return seconds;
}

InterruptGuard::InterruptGuard(Report report, double timeoutSeconds)
    : report_(std::move(report)), timeoutSeconds_(timeoutSeconds) {
    const sigset_t set = HandledSignals();
    // A signalfd reports only signals left pending; unblocked, their default action would end the
    // process before Watch saw them.
    if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) ThrowErrno("cannot block signals");
    signals_ = signalfd(-1, &set, SFD_CLOEXEC);
    stop_ = eventfd(0, EFD_CLOEXEC);
    if (signals_ < 0 || stop_ < 0) ThrowErrno("cannot watch for signals");
    if (timeoutSeconds > 0) {
        timer_ = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
        if (timer_ < 0) ThrowErrno("cannot set the timeout");
        itimerspec when{};
        when.it_value.tv_sec = static_cast<time_t>(timeoutSeconds);
        // The fraction becomes nanoseconds: 2.5 gives 2 s and 500000000 ns.
        when.it_value.tv_nsec = static_cast<long>((timeoutSeconds - std::floor(timeoutSeconds)) * 1e9);
        // An all-zero time disarms a timerfd, so a timeout below one nanosecond, which truncates
        // to zero, is raised to 1 ns.
        if (when.it_value.tv_sec == 0 && when.it_value.tv_nsec == 0) when.it_value.tv_nsec = 1;
        if (timerfd_settime(timer_, 0, &when, nullptr) != 0) ThrowErrno("cannot set the timeout");
    }
    // Started after the descriptors are set, because Watch reads them without a lock.
    watcher_ = std::thread([this] { Watch(); });
}

InterruptGuard::~InterruptGuard() {
    const uint64_t one = 1;
    // Joins only if the wake-up was written; otherwise Watch could stay in poll and the join would
    // never return.
    if (write(stop_, &one, sizeof one) == sizeof one && watcher_.joinable()) watcher_.join();
    // Destroying a std::thread that is still joinable would call std::terminate.
    if (watcher_.joinable()) watcher_.detach();
    for (int fd : {signals_, timer_, stop_})
        if (fd >= 0) close(fd);
    const sigset_t set = HandledSignals();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void InterruptGuard::Watch() {
    pollfd watched[3] = {{stop_, POLLIN, 0}, {signals_, POLLIN, 0}, {timer_, POLLIN, 0}};
    // Without a timeout timer_ is -1, and poll is given only the first two entries.
    const nfds_t count = timer_ >= 0 ? 3 : 2;
    for (;;) {
        if (poll(watched, count, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Tested first, so a command that has finished wins over a signal or timeout arriving at
        // the same moment.
        if (watched[0].revents != 0) return;  // the command ended by itself
        int exitStatus = 0;
        std::string why;
        if (watched[1].revents != 0) {
            signalfd_siginfo info{};
            if (read(signals_, &info, sizeof info) != sizeof info) continue;
            // SIGINT is 2 and gives 130; SIGTERM is 15 and gives 143.
            exitStatus = 128 + static_cast<int>(info.ssi_signo);
            why = std::string("interrupted by ") + (info.ssi_signo == SIGINT    ? "SIGINT"
                                                    : info.ssi_signo == SIGTERM ? "SIGTERM"
                                                                                : "SIGHUP");
        } else if (count == 3 && watched[2].revents != 0) {
            exitStatus = 124;
            char text[64];
            std::snprintf(text, sizeof text, "timed out after %g s", timeoutSeconds_);
            why = text;
        } else {
            continue;
        }
        // First the files: once discarded, no output of this process can be half written anywhere.
        TPDF::DiscardEngineTemporaryFiles();
        DiscardLiveTemporaryFiles();
        // Runs on the watcher thread while the command's own threads still run, so any state the
        // callback shares with them needs synchronising.
        report_(why);
        // _Exit does not flush the stdio buffers, so without these two calls buffered output could
        // be lost.
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(exitStatus);  // the other threads stop where they are: nothing of theirs needs finishing
    }
}
