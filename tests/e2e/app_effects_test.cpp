// Effects heard through the real program: switching echo on while a click train plays puts
// repeats at the echo's delay into what the device receives.
#include "app_fixture.h"

#include "engine/transport.h"
#include "support/media.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <vector>

namespace apptest {
namespace {

TEST_F(AppFixture, EchoSwitchedOnRepeatsClicksAtItsDelay) {
    writeSettings("[DSPParams]\nEchoDelay=250\nEchoFeedback=0\nEchoMix=50\n");
    const std::string clicks = dir.file("clicks.wav");
    ASSERT_TRUE(testsupport::ffmpeg({"-f", "lavfi", "-i",
                                     "aevalsrc='if(lt(mod(n\\,22050)\\,4)\\,0.9\\,0)':s=44100:d=6", "-ac", "2", clicks}));
    ASSERT_TRUE(start({clicks}));
    ASSERT_TRUE(waitUntil([] { return engine::isPlaying(); }));
    press(Qt::Key_6, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([] { return engine::currentPosition() > 4.0; }, 15));

    const std::vector<long> found = outputOnsets(0.05f);
    int echoes = 0;
    for (std::size_t i = 0; i + 1 < found.size(); ++i) {
        const long gap = found[i + 1] - found[i];
        if (std::abs(gap - 11025) <= 44) ++echoes;  // 250 ms later, within 1 ms
    }
    EXPECT_GE(echoes, 3) << "clicks found: " << found.size();
}

// Ctrl+- with an impulse response of two clicks 250 ms apart: each click of the file comes
// back twice, 250 ms apart, one block late. Ctrl+= then places the sound with the installed
// HRTF set and it keeps playing.
TEST_F(AppFixture, ConvolutionAnd3dSwitchedOnByKeys) {
    const std::string room = dir.file("room.wav");
    ASSERT_TRUE(testsupport::ffmpeg({"-f", "lavfi", "-i", "aevalsrc='if(eq(n\\,0)+eq(n\\,11025)\\,0.5\\,0)':s=44100:d=0.3",
                                     "-c:a", "pcm_f32le", room}));
    writeSettings("[DSPEffects]\nConvolutionIR=" + room + "\n[DSPParams]\nConvolutionMix=100\n");
    const std::string clicks = dir.file("clicks.wav");
    ASSERT_TRUE(testsupport::ffmpeg({"-f", "lavfi", "-i",
                                     "aevalsrc='if(lt(mod(n\\,22050)\\,4)\\,0.9\\,0)':s=44100:d=8", "-ac", "2", clicks}));
    ASSERT_TRUE(start({clicks}));
    ASSERT_TRUE(waitUntil([] { return engine::isPlaying(); }));
    press(Qt::Key_Minus, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([] { return engine::currentPosition() > 4.0; }, 15));
    const std::vector<long> found = outputOnsets(0.05f);
    int echoes = 0;
    for (std::size_t i = 0; i + 1 < found.size(); ++i)
        if (std::abs(found[i + 1] - found[i] - 11025) <= 44) ++echoes;
    EXPECT_GE(echoes, 3) << "clicks found: " << found.size();

    press(Qt::Key_Equal, Qt::ControlModifier);
    const long before = outputBytes();
    ASSERT_TRUE(waitUntil([] { return engine::currentPosition() > 6.0; }, 15));
    EXPECT_GT(outputBytes(), before);
    const std::vector<std::string> spoken = spokenTexts();
    EXPECT_NE(std::find(spoken.begin(), spoken.end(), "Convolution enabled"), spoken.end());
    EXPECT_NE(std::find(spoken.begin(), spoken.end(), "3D Audio enabled"), spoken.end());
}

// The largest jump between neighbouring samples of the left channel in the capture, from frame
// `from` to frame `to`.
float largestJump(const std::string& raw, long from, long to) {
    std::ifstream in(raw, std::ios::binary);
    in.seekg(from * 8);
    float frame[2], last = 0.0f, largest = 0.0f;
    for (long index = from; index < to && in.read(reinterpret_cast<char*>(frame), sizeof frame); ++index) {
        if (index > from) largest = std::max(largest, std::fabs(frame[0] - last));
        last = frame[0];
    }
    return largest;
}

// Pitch steps across 0, tempo steps, reverb kinds and echo switched while a tone plays: what
// the device receives never jumps by much more than the tone itself moves.
TEST_F(AppFixture, StepsAndSwitchesAreHeardWithoutClicks) {
    writeSettings("[Effects]\nPitch=1\nTempo=1\n");
    ASSERT_TRUE(start({makeSine("tone.wav", 220, 20)}));
    ASSERT_TRUE(waitUntil([] { return engine::currentPosition() > 0.5; }, 15));
    const long start = outputBytes() / 8;
    const int keys[][2] = {
        {Qt::Key_BracketRight, 0}, {Qt::Key_Up, 0}, {Qt::Key_Up, 0}, {Qt::Key_Down, 0}, {Qt::Key_Down, 0},
        {Qt::Key_Down, 0},         {Qt::Key_Up, 0}, {Qt::Key_BracketRight, 0}, {Qt::Key_Up, 0}, {Qt::Key_Up, 0},
        {Qt::Key_Down, 0},         {Qt::Key_Down, 0}, {Qt::Key_5, Qt::ControlModifier}, {Qt::Key_5, Qt::ControlModifier},
        {Qt::Key_5, Qt::ControlModifier}, {Qt::Key_5, Qt::ControlModifier}, {Qt::Key_6, Qt::ControlModifier},
        {Qt::Key_6, Qt::ControlModifier}};
    for (const auto& [key, mods] : keys) {
        press(key, static_cast<Qt::KeyboardModifiers>(mods));
        waitUntil([] { return false; }, 0.15);
    }
    waitUntil([] { return false; }, 0.5);
    const long end = outputBytes() / 8;
    ASSERT_GT(end - start, 44100);
    // The tone at the highest pitch reached (2 semitones up), with room for the reverb.
    const float toneJump = outputPeak(0, start * 8) * 2.0f * static_cast<float>(M_PI) * 247.0f / 44100.0f;
    EXPECT_LT(largestJump(dir.file("out.raw"), start, end), 3.0f * toneJump);
}

}  // namespace
}  // namespace apptest
