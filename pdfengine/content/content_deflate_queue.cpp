#include "pdfengine/content/content_deflate_queue.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/signal_free_thread.h"

namespace pdfengine {

// A task's state, queue and bytes are the queue's, under its lock; the result and error are written by
// whoever compresses it, and read by its waiter once it is done.
struct ContentDeflateQueue::Task {
    enum class State { Queued, Compressing, Done };

    Task(std::shared_ptr<const std::string> input, Compressor compressor)
        : bytes(std::move(input)), size(bytes->size()), compress(compressor) {}

    // Compresses outside the queue's lock; what it threw is kept for whoever awaits the result.
    void Run() {
        try {
            result = compress(*bytes);
        } catch (...) {
            error = std::current_exception();
        }
        bytes.reset();  // not needed any more: whoever stored them may let them go
    }

    State state = State::Queued;
    std::shared_ptr<const std::string> bytes;
    std::size_t size;  // of bytes, counted in the queue's bytes until the task is done
    Compressor compress;
    std::string result;
    std::exception_ptr error;
};

namespace {

using Task = ContentDeflateQueue::Task;

class Worker {
  public:
    static Worker& Get() {
        static Worker worker;
        return worker;
    }

    // Only a program that ends with a document still open ends with the thread running.
    ~Worker() {
        {
            std::lock_guard hold(lock_);
            stopping_ = true;
        }
        work_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

    void AddUser() {
        std::lock_guard hold(lock_);
        ++users_;
    }

    void RemoveUser() {
        std::lock_guard life(lifecycle_);
        {
            std::lock_guard hold(lock_);
            if (--users_ > 0 || !thread_.joinable()) return;
            stopping_ = true;
        }
        work_.notify_all();
        thread_.join();
        std::lock_guard hold(lock_);
        stopping_ = false;
    }

    bool Takes(std::size_t size) {
        std::lock_guard hold(lock_);
        return TakesLocked(size);
    }

    std::shared_ptr<Task> Submit(std::shared_ptr<const std::string> bytes,
                                 ContentDeflateQueue::Compressor compress) {
        if (!Takes(bytes->size())) return nullptr;
        StartThread();
        auto task = std::make_shared<Task>(std::move(bytes), compress);
        bool wake = false;
        {
            std::lock_guard hold(lock_);
            if (!TakesLocked(task->size)) return nullptr;  // another content was taken meanwhile
            queued_.push_back(task);
            heldBytes_ += task->size;
            // Woken for a few at once: every wake-up costs both threads more than a small content's
            // compression.
            wake = queued_.size() == kWakeAt;
        }
        if (wake) work_.notify_one();
        return task;
    }

    bool Done(const Task& task) {
        std::lock_guard hold(lock_);
        return task.state == Task::State::Done;
    }

    // Returns when the task is done, having compressed it here when it was still queued.
    void Finish(Task& task) {
        std::unique_lock hold(lock_);
        if (task.state == Task::State::Queued) {
            Unqueue(task);
            task.state = Task::State::Compressing;
            const bool more = !queued_.empty();
            hold.unlock();
            // The thread takes on the others meanwhile, however few wait.
            if (more) work_.notify_one();
            task.Run();
            hold.lock();
            MarkDone(task);
            return;
        }
        if (!queued_.empty()) work_.notify_one();
        done_.wait(hold, [&] { return task.state == Task::State::Done; });
    }

    void Cancel(Task& task) {
        std::lock_guard hold(lock_);
        if (task.state != Task::State::Queued) return;
        Unqueue(task);
        MarkDone(task);
        task.bytes.reset();
        // A stream still reading from the task fails rather than read nothing.
        task.error = std::make_exception_ptr(
            std::logic_error("a content was read after its compression was cancelled"));
    }

  private:
    static constexpr std::size_t kWakeAt = ContentDeflateQueue::kMostQueued / 2;

    void StartThread() {
        std::lock_guard life(lifecycle_);
        if (thread_.joinable()) return;
        try {
            thread_ = SignalFreeThread([this] { Serve(); });
        } catch (const std::system_error&) {
            // No thread to be had: the tasks stay queued until their waiters compress them.
        }
    }

    // Under lock_. Documents written at once (the rows of a batch) have a core each already: a thread
    // beside them would only cost them its wake-ups and memory.
    bool TakesLocked(std::size_t size) const {
        if (users_ > 1) return false;
        if (queued_.size() >= static_cast<std::size_t>(ContentDeflateQueue::kMostQueued)) return false;
        return heldBytes_ == 0 || heldBytes_ + size <= ContentDeflateQueue::kMostQueuedBytes;
    }

    // Under lock_.
    void MarkDone(Task& task) {
        task.state = Task::State::Done;
        heldBytes_ -= task.size;
    }

    void Unqueue(Task& task) {
        queued_.erase(std::find_if(queued_.begin(), queued_.end(), [&](const std::shared_ptr<Task>& queued) {
            return queued.get() == &task;
        }));
    }

    void Serve() {
        std::unique_lock hold(lock_);
        for (;;) {
            work_.wait(hold, [&] { return stopping_ || !queued_.empty(); });
            // No user is left when it stops, so no task is left to be awaited.
            if (stopping_) return;
            std::shared_ptr<Task> task = std::move(queued_.front());
            queued_.pop_front();
            task->state = Task::State::Compressing;
            hold.unlock();
            task->Run();
            hold.lock();
            MarkDone(*task);
            done_.notify_all();
        }
    }

    std::mutex lifecycle_;  // starting and joining the thread
    std::thread thread_;    // under lifecycle_

    std::mutex lock_;  // the tasks' states and the queue
    std::condition_variable work_;
    std::condition_variable done_;
    std::deque<std::shared_ptr<Task>> queued_;
    std::size_t heldBytes_ = 0;  // of the tasks queued or being compressed
    bool stopping_ = false;
    int users_ = 0;
};

}  // namespace

ContentDeflateQueue::User::User() {
    Worker::Get().AddUser();
}

ContentDeflateQueue::User::~User() {
    Worker::Get().RemoveUser();
}

std::shared_ptr<ContentDeflateQueue::Task> ContentDeflateQueue::Submit(
    std::shared_ptr<const std::string> bytes, Compressor compress) {
    return Worker::Get().Submit(std::move(bytes), compress);
}

bool ContentDeflateQueue::Takes(std::size_t size) {
    return Worker::Get().Takes(size);
}

bool ContentDeflateQueue::Done(const Task& task) {
    return Worker::Get().Done(task);
}

std::string& ContentDeflateQueue::Wait(Task& task) {
    Worker::Get().Finish(task);
    // Done: only the task's owner touches the result from now on.
    if (task.error) std::rethrow_exception(task.error);
    return task.result;
}

void ContentDeflateQueue::Cancel(Task& task) {
    Worker::Get().Cancel(task);
}

}  // namespace pdfengine
