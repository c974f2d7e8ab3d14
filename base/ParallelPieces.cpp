#include "base/ParallelPieces.h"

#include "base/Processors.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#if defined(__linux__)
#include <pthread.h>
#include <sched.h>
#endif

namespace quiver {

namespace {

constexpr int kMaxHelpers = 4;      // by default
constexpr int kMaxAskedHelpers = 7; // when the caller asks for more

// Shared by the caller and its helpers; a helper holds it as long as it runs,
// which may be after the caller has returned.
struct Pieces {
    std::size_t count = 0;
    const std::function<void(std::size_t)>* piece = nullptr;
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> done{0};
    std::mutex mutex;
    std::condition_variable allDone;
};

// Takes pieces until none is left. `piece` is read only after a piece is
// taken, and the caller waits for that piece: it is still alive then.
void TakePieces(Pieces& p) {
    for (;;) {
        const std::size_t k = p.next.fetch_add(1, std::memory_order_relaxed);
        if (k >= p.count) {
            return;
        }
        (*p.piece)(k);
        if (p.done.fetch_add(1, std::memory_order_acq_rel) + 1 == p.count) {
            const std::lock_guard<std::mutex> lock(p.mutex);
            p.allDone.notify_all();
        }
    }
}

#if !defined(__linux__)
using cpu_set_t = int;
#endif

// Starts a thread that takes pieces of `shared` and ends, on the processors
// of `on` where given; false when no thread could be started.
bool StartHelper(const std::shared_ptr<Pieces>& shared, const std::optional<cpu_set_t>& on) {
#if defined(__linux__)
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) {
        return false;
    }
    (void)pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    if (on) {
        (void)pthread_attr_setaffinity_np(&attr, sizeof *on, &*on);
    }
    auto held = std::make_unique<std::shared_ptr<Pieces>>(shared);
    pthread_t thread;
    const auto run = [](void* p) -> void* {
        const std::unique_ptr<std::shared_ptr<Pieces>> mine(
            static_cast<std::shared_ptr<Pieces>*>(p));
        TakePieces(**mine);
        return nullptr;
    };
    const bool started = pthread_create(&thread, &attr, run, held.get()) == 0;
    (void)pthread_attr_destroy(&attr);
    if (started) {
        (void)held.release(); // the thread owns it now
    }
    return started;
#else
    (void)on;
    try {
        std::thread([shared] { TakePieces(*shared); }).detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
#endif
}

} // namespace

int PieceHelpers() {
    return std::clamp(static_cast<int>(UsableProcessors()) - 1, 0, kMaxHelpers);
}

void RunPieces(std::size_t count, const std::function<void(std::size_t)>& piece, int helpers) {
    if (count == 0) {
        return;
    }
    const auto threads =
        static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(helpers, 0, kMaxAskedHelpers));
    if (threads == 0 || count == 1) {
        for (std::size_t k = 0; k < count; ++k) {
            piece(k);
        }
        return;
    }
    auto shared = std::make_shared<Pieces>();
    shared->count = count;
    shared->piece = &piece;
    // A new thread starts on its creator's processor and may wait there for
    // the creator's turn to end, or stay and take turns with it, while others
    // are idle: the helpers start off the caller's processor, which goes on
    // with its own pieces.
    std::optional<cpu_set_t> apart;
#if defined(__linux__)
    cpu_set_t others;
    CPU_ZERO(&others);
    if (sched_getaffinity(0, sizeof others, &others) == 0) {
        const int cpu = sched_getcpu();
        if (cpu >= 0 && cpu < CPU_SETSIZE && CPU_ISSET(cpu, &others) && CPU_COUNT(&others) > 1) {
            CPU_CLR(cpu, &others);
            apart = others;
        }
    }
#endif
    for (std::size_t t = 0; t < std::min(threads, count - 1); ++t) {
        if (!StartHelper(shared, apart)) {
            break; // no thread to be had: the caller takes the pieces itself
        }
    }
    TakePieces(*shared);
    std::unique_lock<std::mutex> lock(shared->mutex);
    shared->allDone.wait(
        lock, [&] { return shared->done.load(std::memory_order_acquire) == shared->count; });
}

} // namespace quiver
