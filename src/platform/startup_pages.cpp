#include "platform/startup_pages.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <link.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace memory {
namespace {

bool hasTextRelocations(const dl_phdr_info* info) {
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_DYNAMIC) continue;
        const auto* dyn = reinterpret_cast<const ElfW(Dyn)*>(info->dlpi_addr + ph.p_vaddr);
        for (; dyn->d_tag != DT_NULL; ++dyn) {
            if (dyn->d_tag == DT_TEXTREL) return true;
            if (dyn->d_tag == DT_FLAGS && (dyn->d_un.d_val & DF_TEXTREL)) return true;
        }
    }
    return false;
}

// Runs while the loader's list is held (dl_iterate_phdr), so no object it visits can be
// unloaded, and its address space handed to something else, before its pages are released.
int releaseObject(dl_phdr_info* info, std::size_t, void* total) {
    // The kernel's own object is not a file mapping.
    if (std::strncmp(info->dlpi_name, "linux-vdso", 10) == 0 || std::strncmp(info->dlpi_name, "linux-gate", 10) == 0)
        return 0;
    if (hasTextRelocations(info)) return 0;
    const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    // The read-only segments, each cut to the pages its file bytes fill (segments of other
    // permissions never share a page with them); neighbours joined, since every call costs a
    // flush of the address translations of all the program's threads.
    std::vector<std::pair<std::uintptr_t, std::uintptr_t>> ranges;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD || (ph.p_flags & PF_W)) continue;
        const std::uintptr_t start = (info->dlpi_addr + ph.p_vaddr) & ~(page - 1);
        const std::uintptr_t end = (info->dlpi_addr + ph.p_vaddr + ph.p_filesz) & ~(page - 1);
        if (end > start) ranges.emplace_back(start, end);
    }
    std::sort(ranges.begin(), ranges.end());
    for (std::size_t i = 0; i < ranges.size();) {
        auto [start, end] = ranges[i];
        for (++i; i < ranges.size() && ranges[i].first == end; ++i) end = ranges[i].second;
        if (::madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED) == 0)
            *static_cast<std::size_t*>(total) += end - start;
    }
    return 0;
}

}  // namespace

std::size_t releaseStartupPages() {
    std::size_t total = 0;
    ::dl_iterate_phdr(releaseObject, &total);
    ::malloc_trim(0);
    return total;
}

}  // namespace memory
