/*
 * Makes pure choices over a count and a current index. The five-argument chooseNext takes its
 * random source as a parameter. The four-argument one supplies a generator seeded once per process
 * from random_device.
 */
#include "playlist/navigation.h"

#include <algorithm>
#include <random>

namespace playlist {

NextChoice chooseNext(int count, int current, RepeatMode repeat, bool shuffle,
                      const RandomIndex& random) {
    using Action = NextChoice::Action;
    if (count <= 0) return {};
    const bool currentValid = current >= 0 && current < count;
    if (repeat == RepeatMode::kOne && currentValid) return {Action::kPlay, current};
    if (shuffle && count >= 2) {
        int pick = current;
        while (pick == current || pick < 0 || pick >= count) pick = random(count);
        return {Action::kPlay, pick};
    }
    const int next = current < 0 ? 0 : current + 1;
    if (next < count) return {Action::kPlay, next};
    if (repeat == RepeatMode::kAll) return {Action::kPlay, 0};
    return {Action::kStop, -1};
}

NextChoice chooseNext(int count, int current, RepeatMode repeat, bool shuffle) {
    static std::mt19937 generator{std::random_device{}()};
    return chooseNext(count, current, repeat, shuffle, [](int bound) {
        return std::uniform_int_distribution<int>(0, bound - 1)(generator);
    });
}

int choosePrevious(int count, int current) {
    if (count <= 0) return -1;
    return std::clamp(current - 1, 0, count - 1);
}

int chooseByTracks(int count, int current, int n) {
    if (count <= 0) return -1;
    // Widened to long long so current + n cannot overflow. Example: with five entries, current 4
    // and n = 1 clamps to 4, the current entry, so the result is -1.
    const long long target = std::clamp<long long>(static_cast<long long>(current) + n, 0, count - 1);
    return target == current ? -1 : static_cast<int>(target);
}

}  // namespace playlist
