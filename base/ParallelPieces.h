#pragma once
// Work cut into pieces that the calling thread runs with the help of a few
// short-lived threads, in a way that never waits for a thread to be scheduled:
// every participant takes the next piece not yet taken, the calling thread
// included, so a helper that a busy processor leaves waiting takes nothing and
// the caller does its share. The caller waits only for pieces a helper has
// begun. On one usable processor everything runs on the calling thread.
//
// What the pieces compute must not depend on how many threads ran them: the
// cut is the caller's, by the size of the work alone.
#include <cstddef>
#include <functional>

namespace quiver {

// The helpers RunPieces starts by default: the usable processors less the
// calling thread's, at most 4.
int PieceHelpers();

// Runs piece(k) once for every k in [0, count) and returns when all have run;
// pieces run in any order and at once, and must not throw. At most `helpers`
// threads join the calling thread (fewer when there are fewer pieces; seven
// at the most).
void RunPieces(std::size_t count, const std::function<void(std::size_t)>& piece,
               int helpers = PieceHelpers());

} // namespace quiver
