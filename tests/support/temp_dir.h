// A fresh folder under /tmp for one test, removed with everything in it at the end.
#pragma once

#include <string>

namespace testsupport {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // Writes `content` to path()/name (creating parent folders) and returns the full path.
    std::string write(const std::string& name, const std::string& content) const;

private:
    std::string path_;
};

std::string readFile(const std::string& path);

// Random bytes over `pages` pages of 4 KiB in the middle of the file at `path` (a damaged
// database, as a failing disk leaves it); returns the file's new content, or "" when the file
// is shorter than 20 pages.
std::string scrambleMiddlePages(const std::string& path, int pages);

}  // namespace testsupport
