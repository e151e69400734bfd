/*
 * Carries out the Video menu's player commands through libmpv commands and properties. Each
 * returns at once unless the engine is in video mode and a player exists, and each speaks its
 * outcome.
 */
#include "video/video_commands.h"

#include "engine/playback_engine.h"
#include "platform/localization.h"
#include "platform/paths.h"
#include "platform/speech_queue.h"
#include "video/mpv_player.h"

#include <iterator>

namespace video {
namespace {

using i18n::tr;

// The index in kAspectChoices last applied, kept across videos. It starts at 0 (Auto), so the
// first cycle selects 4:3.
int aspectIndex = 0;

void say(const std::string& text) { speech::speak(text, true); }

// The current track's title, else its language; "" when it has neither (or there is none).
std::string trackName(const char* kind) {
    // Reads libmpv's current-tracks/<kind>/title, falling back to .../lang when the title is
    // empty.
    const std::string base = std::string("current-tracks/") + kind + "/";
    std::string name = propertyText((base + "title").c_str());
    if (name.empty()) name = propertyText((base + "lang").c_str());
    return name;
}

}  // namespace

bool inVideoMode() { return engine::engine().mode == engine::kModeVideo && hasPlayer(); }

void cycleSubtitles() {
    if (!inVideoMode()) return;
    // The cycle runs before the name is read, so the name belongs to the newly chosen track.
    // Cycling onto no track gives an empty name, which is said as subtitles off.
    runCommand({"cycle", "sub"});
    const std::string name = trackName("sub");
    say(name.empty() ? tr("Subtitles off") : tr("Subtitle: ") + name);
}

void subtitlesOff() {
    if (!inVideoMode()) return;
    setPropertyText("sid", "no");
    say(tr("Subtitles off"));
}

void loadSubtitle(const std::string& path) {
    if (!inVideoMode()) return;
    say(tr(runCommand({"sub-add", path.c_str()}) == 0 ? "Subtitle loaded" : "Failed to load subtitle"));
}

void cycleAudioTrack() {
    if (!inVideoMode()) return;
    runCommand({"cycle", "audio"});
    const std::string name = trackName("audio");
    // Nothing is said when the new audio track has neither a title nor a language.
    if (!name.empty()) say(tr("Audio: ") + name);
}

void cycleAspect() {
    if (!inVideoMode()) return;
    // Example: with five choices, index 4 (2.35:1) wraps to 0 (Auto).
    aspectIndex = (aspectIndex + 1) % int(std::size(kAspectChoices));
    const AspectChoice& choice = kAspectChoices[aspectIndex];
    setPropertyText("video-aspect-override", choice.value);
    say(tr("Aspect: ") + choice.label);
}

// A screenshot that could not be written is said as such, never as saved.
void takeScreenshot() {
    if (!inVideoMode()) return;
    const bool folder = paths::ensureDir(paths::screenshotsDir());
    // The command runs only when the folder exists or was made, and either failure is said the
    // same way.
    say(tr(folder && runCommand({"screenshot"}) == 0 ? "Screenshot saved" : "Failed to save screenshot"));
}

}  // namespace video
