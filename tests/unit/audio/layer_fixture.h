// What many audio-layer tests start from: the layer open on its no-sound device, a temporary
// folder for generated media, and the generated media more than one test uses.
#pragma once

#include "audio/audio.h"
#include "support/media.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace audiotest {

class SilentLayerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(audio::init(0, 44100)); }
    void TearDown() override { audio::free(); }

    testsupport::TempDir dir;
};

// Two seconds of stereo audio at `path`: 440 Hz for the first second, 880 Hz for the second.
inline bool makeToneSteps(const std::string& path) {
    return testsupport::ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-f", "lavfi", "-i",
                                "sine=frequency=880:duration=1", "-filter_complex", "concat=n=2:v=0:a=1", "-ac", "2",
                                path});
}

}  // namespace audiotest
