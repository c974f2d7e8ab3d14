#include "graph/ParallelPieces.h"

#include "base/Processors.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace quiver {

namespace {

constexpr int kMaxHelpers = 4;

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

} // namespace

int PieceHelpers() {
    return std::clamp(static_cast<int>(UsableProcessors()) - 1, 0, kMaxHelpers);
}

void RunPieces(std::size_t count, const std::function<void(std::size_t)>& piece, int helpers) {
    if (count == 0) {
        return;
    }
    const auto threads =
        static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(helpers, 0, kMaxHelpers));
    if (threads == 0 || count == 1) {
        for (std::size_t k = 0; k < count; ++k) {
            piece(k);
        }
        return;
    }
    auto shared = std::make_shared<Pieces>();
    shared->count = count;
    shared->piece = &piece;
    for (std::size_t t = 0; t < std::min(threads, count - 1); ++t) {
        try {
            std::thread([shared] { TakePieces(*shared); }).detach();
        } catch (const std::system_error&) {
            break; // no thread to be had: the caller takes the pieces itself
        }
    }
    TakePieces(*shared);
    std::unique_lock<std::mutex> lock(shared->mutex);
    shared->allDone.wait(
        lock, [&] { return shared->done.load(std::memory_order_acquire) == shared->count; });
}

} // namespace quiver
