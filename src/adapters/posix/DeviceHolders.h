#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace qc {

// Which of some device nodes any process of one user holds open, from the descriptors the kernel lists
// under <proc>/<pid>/fd. One walk over the process table answers for every node at once: a node stops
// being looked for at its first holder, and the walk ends as soon as every node has one.
//
// Other users' processes are not looked at, and a process whose descriptors cannot be read (it ended
// meanwhile, or hides them) is passed over. Absent when the process table itself cannot be read, or
// when `stop` was set before the walk ended (its owner is going away and does not wait for it).
std::optional<std::vector<bool>> findHolders(const std::string& procRoot,
                                             const std::vector<std::string>& nodes, uid_t user,
                                             const std::atomic<bool>* stop = nullptr);

} // namespace qc
