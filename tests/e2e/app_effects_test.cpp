// Effects heard through the real program: switching echo on while a click train plays puts
// repeats at the echo's delay into what the device receives.
#include "app_fixture.h"

#include "engine/transport.h"
#include "support/media.h"

#include <cmath>
#include <fstream>
#include <vector>

namespace apptest {
namespace {

// Sample indexes (frames) where the left channel rises above `threshold` after a quiet spell.
std::vector<long> onsets(const std::string& raw, float threshold) {
    std::ifstream in(raw, std::ios::binary);
    std::vector<long> out;
    float frame[2];
    long index = 0, lastLoud = -100000;
    while (in.read(reinterpret_cast<char*>(frame), sizeof frame)) {
        if (std::fabs(frame[0]) > threshold) {
            if (index - lastLoud > 441) out.push_back(index);  // 10 ms of quiet before it
            lastLoud = index;
        }
        ++index;
    }
    return out;
}

TEST_F(AppFixture, EchoSwitchedOnRepeatsClicksAtItsDelay) {
    writeSettings("[DSPParams]\nEchoDelay=250\nEchoFeedback=0\nEchoMix=50\n");
    const std::string clicks = dir.file("clicks.wav");
    ASSERT_TRUE(testsupport::ffmpeg({"-f", "lavfi", "-i",
                                     "aevalsrc='if(lt(mod(n\\,22050)\\,4)\\,0.9\\,0)':s=44100:d=6", "-ac", "2", clicks}));
    ASSERT_TRUE(start({clicks}));
    ASSERT_TRUE(waitUntil([] { return engine::isPlaying(); }));
    press(Qt::Key_6, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([] { return engine::currentPosition() > 4.0; }, 15));

    const std::vector<long> found = onsets(dir.file("out.raw"), 0.05f);
    int echoes = 0;
    for (std::size_t i = 0; i + 1 < found.size(); ++i) {
        const long gap = found[i + 1] - found[i];
        if (std::abs(gap - 11025) <= 44) ++echoes;  // 250 ms later, within 1 ms
    }
    EXPECT_GE(echoes, 3) << "clicks found: " << found.size();
}

}  // namespace
}  // namespace apptest
