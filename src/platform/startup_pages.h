// Hands back to the kernel the library pages the program touched only to start.
//
// Starting maps some two hundred shared libraries; linking them reads their symbol and
// relocation tables, and their initialisers, the window's creation and the first open run code
// that playing never runs again. Those pages stay counted in the program's resident memory
// although they are clean copies of files the page cache holds. Once start-up is done they are
// dropped from the program's page tables (madvise MADV_DONTNEED); a page used again is mapped
// back from the page cache on its next touch, without reading the disk.
//
// Only the read-only segments of the loaded objects are released (code, constants, symbol
// tables): their pages can only be clean file pages. Writable segments, the relocated data made
// read-only after loading among them, keep what was written to them and are left alone, as is
// any object with relocations in its text.
#pragma once

#include <cstddef>

namespace memory {

// Releases the read-only segments of every loaded object and returns free heap memory to the
// system (malloc_trim). Returns the bytes of address space released. It takes tens of
// milliseconds (every release flushes the address translations of all threads): run it off the
// UI thread.
std::size_t releaseStartupPages();

}  // namespace memory
