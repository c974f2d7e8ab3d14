#include "logger/LinkThread.h"

namespace quiver {

CLinkThread::CLinkThread() : thread_([this] { Loop(); }) {}

CLinkThread::~CLinkThread() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        jobs_.clear();
    }
    wake_.notify_all();
    thread_.join();
}

void CLinkThread::Post(std::function<void()> job) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

bool CLinkThread::Busy() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return running_ || !jobs_.empty();
}

void CLinkThread::Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return !running_ && jobs_.empty(); });
}

void CLinkThread::Loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // The next job of a quick exchange often follows within microseconds
        // (the instant simulated logger's live ticks): look again a few times
        // before sleeping on the condition.
        for (int spin = 0; spin < 64 && !stopping_ && jobs_.empty(); ++spin) {
            lock.unlock();
            std::this_thread::yield();
            lock.lock();
        }
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (stopping_) {
            break;
        }
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        running_ = true;
        lock.unlock();
        job();
        lock.lock();
        running_ = false;
        if (jobs_.empty()) {
            idle_.notify_all();
        }
    }
    running_ = false;
    idle_.notify_all();
}

} // namespace quiver
