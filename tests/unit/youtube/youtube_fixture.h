// YouTube tests run the fake tool (tests/support/fake-yt-dlp) in a portable folder of their
// own; the FAKE_YTDLP_* variables they set are cleared afterwards.
#pragma once

#include "platform/owned_threads.h"
#include "platform/paths.h"
#include "support/temp_dir.h"
#include "youtube/tool_path.h"
#include "youtube/tool_run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace youtubetest {

inline const std::string kFakeTool = VIREON_SOURCE_DIR "/tests/support/fake-yt-dlp";

class YouTubeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("VIREON_PORTABLE_DIR", dir.path().c_str(), 1);
        ::setenv("FAKE_YTDLP_LOG", argvLog().c_str(), 1);
        paths::resetForTests();
        threads::reopen();
        youtube::setToolPath(kFakeTool);
    }
    void TearDown() override {
        threads::stopAll();
        threads::reopen();
        for (const char* v : {"VIREON_PORTABLE_DIR", "FAKE_YTDLP_LOG", "FAKE_YTDLP_MODE", "FAKE_YTDLP_RESULTS",
                              "FAKE_YTDLP_CHAPTERS", "FAKE_YTDLP_PLAYLIST_SIZE", "FAKE_YTDLP_CHILD_PID",
                              "FAKE_YTDLP_SECONDS"})
            ::unsetenv(v);
        paths::resetForTests();
    }
    std::string argvLog() const { return dir.file("argv.log"); }
    // The argv of each run of the fake tool so far, one JSON list per line.
    std::vector<std::string> runs() const {
        std::vector<std::string> out;
        std::ifstream in(argvLog());
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }

    testsupport::TempDir dir;
};

}  // namespace youtubetest
