// Media and sound-font paths that name a FIFO, a device or a terminal fail at once with "could
// not open" instead of blocking on the open or reading without end. A FIFO or device that was
// opened or read would hang these tests, so the test timing out is the failure.
#include "audio/audio.h"
#include "layer_fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace audiotest;

namespace {

class NotAFileTest : public SilentLayerTest {};

TEST_F(NotAFileTest, MediaThatIsNotARegularFileCannotBeOpened) {
    std::vector<std::string> paths;
    for (const char* name : {"pipe.mp3", "pipe.mid", "pipe.flac", "pipe"}) {
        paths.push_back(dir.file(name));
        ASSERT_EQ(::mkfifo(paths.back().c_str(), 0600), 0);
    }
    for (const char* target : {"/dev/zero", "/dev/urandom", "/dev/tty"}) {
        for (const char* ext : {".mp3", ".mid", ".rmi", ".wav"}) {
            paths.push_back(dir.file(std::string(target + 5) + ext));
            ASSERT_EQ(::symlink(target, paths.back().c_str()), 0);
        }
    }
    paths.push_back(dir.path());
    for (const std::string& p : paths) {
        SCOPED_TRACE(p);
        EXPECT_EQ(audio::streamCreateFile(p, audio::kDecode), 0u);
        EXPECT_EQ(audio::lastError(), audio::kErrFileOpen);
        EXPECT_EQ(audio::midiStreamCreateFile(p, audio::kDecode), 0u);
        EXPECT_EQ(audio::lastError(), audio::kErrFileOpen);
        EXPECT_EQ(audio::midiFontInit(p), 0u);
        EXPECT_EQ(audio::lastError(), audio::kErrFileOpen);
    }
}

}  // namespace
