// Threads of the engine's own that take no signal: a program that waits for its signals with signalfd or
// sigwait (as the command line does) has them blocked in every thread, and a thread started with them
// unblocked would take them instead, with their default action.
#pragma once

#include <pthread.h>
#include <signal.h>

#include <thread>
#include <utility>

// Starts function on a new thread with every signal blocked. Throws std::system_error when no thread can
// be had.
template <class Function>
std::thread SignalFreeThread(Function&& function) {
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    try {
        std::thread thread(std::forward<Function>(function));
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        return thread;
    } catch (...) {
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        throw;
    }
}
