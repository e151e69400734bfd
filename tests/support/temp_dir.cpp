/*
 * TempDir creates a unique folder with mkdtemp and deletes it recursively on destruction.
 * readFile, write and scrambleMiddlePages read, create and damage files in it.
 */
#include "support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace testsupport {

TempDir::TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "vireon-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the buffer in place.
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    // Owner permissions are restored first so that folders a test made unreadable can still be
    // removed; errors are ignored rather than thrown.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

std::string TempDir::write(const std::string& name, const std::string& content) const {
    const fs::path p = fs::path(path_) / name;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
    return p.string();
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string scrambleMiddlePages(const std::string& path, int pages) {
    constexpr std::size_t kPage = 4096;
    std::string bytes = readFile(path);
    if (bytes.size() < 20 * kPage) return {};
    std::mt19937 random(7);
    // This is the start of the page that holds the middle: 90000 bytes give 21 pages, half of that
    // is 10, so the offset is 40960.
    const std::size_t first = bytes.size() / kPage / 2 * kPage;
    for (std::size_t i = first; i < first + static_cast<std::size_t>(pages) * kPage; ++i)
        bytes[i] = static_cast<char>(random());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return bytes;
}

}  // namespace testsupport
