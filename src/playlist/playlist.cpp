/*
 * Edits the queue's entry list and its current index together, so that after every edit the index
 * still names the same entry or is -1. Each operation that adds entries asks room() how many fit
 * under kMaxQueueItems, cuts the offered list to that number and logs the rest. Removing and
 * moving first pass their indices through validIndices, so the later steps need no range or
 * duplicate checks. queue() hands out one function-local static instance, built on the first call.
 */
#include "playlist/playlist.h"

#include "platform/logger.h"

#include <algorithm>
#include <utility>

namespace playlist {

const QueueEntry* Playlist::currentItem() const {
    // The pointer points into items, so any later insert, erase or replace can invalidate it.
    return validIndex(currentIndex) ? &items[static_cast<std::size_t>(currentIndex)] : nullptr;
}

std::vector<int> Playlist::validIndices(std::vector<int> indices) const {
    std::erase_if(indices, [this](int i) { return !validIndex(i); });
    std::sort(indices.begin(), indices.end());
    // std::unique only drops adjacent repeats, so the sort must come first; e.g. {4, -1, 2, 4}
    // with four entries becomes {2}, and with five entries becomes {2, 4}.
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    return indices;
}

namespace {

// How many of `offered` entries fit into a queue of `have`; the rest are logged as left out.
std::size_t room(std::size_t have, std::size_t offered) {
    // The have >= kMaxQueueItems branch keeps the unsigned subtraction from wrapping; e.g. have
    // 49990 and offered 20 gives 10 that fit, and 10 are logged as left out.
    const std::size_t fits = have >= kMaxQueueItems ? 0 : std::min(offered, kMaxQueueItems - have);
    if (fits < offered)
        logger::logFormat("PLAYLIST", "%zu entries left out: the queue holds at most %zu", offered - fits, kMaxQueueItems);
    return fits;
}

}  // namespace

void Playlist::replaceItems(Items list) {
    // room(0, ...) because the old entries are discarded, so only the new list itself has to fit.
    list.resize(room(0, list.size()));
    items = std::move(list);
    currentIndex = -1;
}

void Playlist::appendItems(const Items& list) {
    const std::size_t n = room(items.size(), list.size());
    items.insert(items.end(), list.begin(), list.begin() + static_cast<std::ptrdiff_t>(n));
}

int Playlist::insertItems(int position, const Items& list) {
    position = std::clamp(position, 0, count());
    const std::size_t n = room(items.size(), list.size());
    items.insert(items.begin() + position, list.begin(), list.begin() + static_cast<std::ptrdiff_t>(n));
    // Example: current 3 and two entries inserted at 3 gives current 5, still the same entry; a
    // current index before the position stays as it is.
    if (currentIndex >= position) currentIndex += static_cast<int>(n);
    return position;
}

int Playlist::removeItems(std::vector<int> indices) {
    indices = validIndices(std::move(indices));
    // Erasing from the highest index down keeps each lower index that is still to be erased
    // pointing at its entry.
    for (auto it = indices.rbegin(); it != indices.rend(); ++it) {
        const int i = *it;
        items.erase(items.begin() + i);
        if (i < currentIndex) {
            --currentIndex;
        } else if (i == currentIndex) {
            currentIndex = -1;
        }
    }
    return static_cast<int>(indices.size());
}

bool Playlist::moveItems(const std::vector<int>& indices, int delta) {
    const std::vector<int> sel = validIndices(indices);
    if (sel.empty() || (delta != -1 && delta != 1)) return false;
    // A selection already touching the edge it would move toward changes nothing: for delta -1 the
    // first selected row must not be 0, and for +1 the last must not be the final row.
    if (delta < 0 ? sel.front() == 0 : sel.back() == count() - 1) return false;

    // Swapping each selected entry with its neighbour, nearest the edge first, moves the
    // whole selection by one place; the current index follows its entry.
    auto swapWithNeighbour = [this, delta](int i) {
        const int j = i + delta;
        std::swap(items[static_cast<std::size_t>(i)], items[static_cast<std::size_t>(j)]);
        if (currentIndex == i) {
            currentIndex = j;
        } else if (currentIndex == j) {
            currentIndex = i;
        }
    };
    if (delta < 0) {
        // Moving up goes in ascending order, so with {2, 3} entry 2 moves to 1 before entry 3
        // moves to 2; moving down uses descending order for the same reason.
        std::for_each(sel.begin(), sel.end(), swapWithNeighbour);
    } else {
        std::for_each(sel.rbegin(), sel.rend(), swapWithNeighbour);
    }
    return true;
}

void Playlist::clear() {
    items.clear();
    currentIndex = -1;
}

Playlist& queue() {
    static Playlist instance;
    return instance;
}

}  // namespace playlist
