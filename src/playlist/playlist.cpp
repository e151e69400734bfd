#include "playlist/playlist.h"

#include <algorithm>
#include <utility>

namespace playlist {

const std::string* Playlist::currentItem() const {
    return validIndex(currentIndex) ? &items[static_cast<std::size_t>(currentIndex)] : nullptr;
}

std::vector<int> Playlist::validIndices(std::vector<int> indices) const {
    std::erase_if(indices, [this](int i) { return !validIndex(i); });
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    return indices;
}

void Playlist::replaceItems(Items list) {
    items = std::move(list);
    currentIndex = -1;
}

void Playlist::appendItems(const Items& list) {
    items.insert(items.end(), list.begin(), list.end());
}

int Playlist::insertItems(int position, const Items& list) {
    position = std::clamp(position, 0, count());
    items.insert(items.begin() + position, list.begin(), list.end());
    if (currentIndex >= position) currentIndex += static_cast<int>(list.size());
    return position;
}

int Playlist::removeItems(std::vector<int> indices) {
    indices = validIndices(std::move(indices));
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
