#pragma once
// CLinkThread: the one thread on which the logger transfers run (the
// acquisition session owns it), so that a download's thousands of exchanges
// (and their timeouts) never hold up the user-interface thread. It only runs
// the jobs it is given, one at a time, in order; a job moves bytes through the
// link and hands its result back to the session, which takes it in on the
// caller's thread, where the decoding, the document and every report stay.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace quiver {

class CLinkThread {
public:
    CLinkThread();
    // Waits for the job in hand, drops the ones not started, ends the thread.
    ~CLinkThread();
    CLinkThread(const CLinkThread&) = delete;
    CLinkThread& operator=(const CLinkThread&) = delete;

    void Post(std::function<void()> job);
    // True from Post until that job (and every job before it) has run.
    bool Busy() const;
    // Blocks until every posted job has run.
    void Wait();

private:
    void Loop();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> jobs_;
    bool running_ = false; // a job is in hand
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace quiver
