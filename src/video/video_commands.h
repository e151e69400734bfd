// The Video menu's commands on the player. Each acts only while a video plays (the engine's
// video mode) and says its result.
#pragma once

#include <string>

namespace video {

bool inVideoMode();

void cycleSubtitles();
void subtitlesOff();
void loadSubtitle(const std::string& path);
void cycleAudioTrack();
void cycleAspect();
void takeScreenshot();

// The aspect ratios Cycle Aspect Ratio steps through: the value given to libmpv and the label
// said. The first is libmpv's own choice.
struct AspectChoice {
    const char* value;
    const char* label;
};
inline constexpr AspectChoice kAspectChoices[] = {
    {"-1", "Auto"}, {"4:3", "4:3"}, {"16:9", "16:9"}, {"16:10", "16:10"}, {"2.35:1", "2.35:1"}};

}  // namespace video
