#pragma once
// How many processors the work of this process can be spread over.

namespace quiver {

// The processors this process may run on: its affinity, which taskset and
// cgroup cpusets narrow (unlike the machine's count), at least 1.
unsigned UsableProcessors();

} // namespace quiver
