// Contents compressed on a thread beside the run, so that a run does not wait for the compression of what
// it stored. One thread serves the process, and only while a single document is written in it (the rows
// of a batch, written at once, each have a core already: each compresses its own there and then). Only a
// few contents wait for the thread at a time: when they are that many (or that large), the caller compresses
// for itself, so the queue's memory stays small. The thread starts with the first content handed over and is
// joined when the last user goes.
#pragma once

#include <cstddef>
#include <exception>
#include <memory>
#include <string>

namespace pdfengine {

class ContentDeflateQueue {
  public:
    using Compressor = std::string (*)(const std::string&);

    // One content handed to the queue: compressed by the thread or, when its result is awaited before the
    // thread took it, by whoever awaits it.
    struct Task;

    // A user of the queue (a document's storage of contents), from its making on: the queue takes contents
    // only while a single user lives, and its thread ends with the last one.
    class User {
      public:
        User();
        ~User();
        User(const User&) = delete;
        User& operator=(const User&) = delete;
    };

    // Hands bytes to the thread to be compressed with compress; null when the queue is full or another
    // user lives (then the caller compresses them itself). The bytes must not change while the task holds
    // them. The caller must hold a User.
    static std::shared_ptr<Task> Submit(std::shared_ptr<const std::string> bytes, Compressor compress);

    // Whether Submit would take a content of size bytes now, so that a caller can spare making what it
    // would hand over. Submit still decides: the queue may have changed by then.
    static bool Takes(std::size_t size);

    // Whether the task's result is there (Wait would not block).
    static bool Done(const Task& task);

    // The compressed bytes, once there (kept with the task, so that they can be asked for again or moved
    // out): a task still queued is compressed here, on the calling thread. Rethrows what the compression
    // threw.
    static std::string& Wait(Task& task);

    // Takes a task out of the queue when it is still queued (its result is wanted no more; Wait then throws
    // std::logic_error); one already being compressed finishes on the thread and its result goes with the
    // task.
    static void Cancel(Task& task);

    // At most this many contents wait for the thread at once, and those waiting or being compressed take at
    // most this many bytes (a content of any size is taken when the queue holds none): a document of large
    // contents does not have several of them waiting in memory at once.
    static constexpr int kMostQueued = 8;
    static constexpr std::size_t kMostQueuedBytes = 4u << 20;
};

}  // namespace pdfengine
