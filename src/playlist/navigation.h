// Choosing the entry that Next, Previous and "seek by tracks" move to. The engine plays the
// choice; these functions only read the queue's size and current index.
#pragma once

#include <functional>

namespace playlist {

enum class RepeatMode { kOff = 0, kOne = 1, kAll = 2 };

struct NextChoice {
    enum class Action { kNothing, kPlay, kStop } action = Action::kNothing;
    int index = -1;  // for kPlay
};

// Returns a number in [0, bound).
using RandomIndex = std::function<int(int bound)>;

// Next: nothing on an empty queue; repeat-one replays a valid current entry; shuffle (with at
// least 2 entries) draws random indices until one differs from the current; otherwise the
// following entry, wrapping to 0 with repeat-all and stopping past the end without it.
NextChoice chooseNext(int count, int current, RepeatMode repeat, bool shuffle,
                      const RandomIndex& random);
// The same with the process's own random generator.
NextChoice chooseNext(int count, int current, RepeatMode repeat, bool shuffle);

// Previous: the entry before the current one (never below 0); -1 on an empty queue.
int choosePrevious(int count, int current);

// current + n clamped to the queue; -1 when the queue is empty or the target is the current
// entry.
int chooseByTracks(int count, int current, int n);

}  // namespace playlist
