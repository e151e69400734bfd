/*
 * Turns a snapshot of the playback state into the three status-bar texts and the window caption,
 * without any window or engine. buildStatusTexts fills the time, state and volume texts
 * independently, and appendItem joins the parts of the state text with " | ". buildWindowTitle
 * puts the product name at the start of every caption and chooses what follows it.
 */
#include "shell/status_text.h"

#include "engine/time_text.h"
#include "platform/localization.h"
#include "platform/path_text.h"

#include <cmath>
#include <cstdio>

namespace shell {
namespace {

using i18n::tr;

// The separator goes only between items: Playing followed by 128 kbps gives "Playing | 128 kbps".
void appendItem(std::string& state, const std::string& item) {
    if (!state.empty()) state += " | ";
    state += item;
}

}  // namespace

StatusTexts buildStatusTexts(const StatusInputs& in) {
    StatusTexts out;
    out.time = "--:-- / --:--";
    // An unknown duration of 0 keeps the placeholder even while a stream exists.
    if (in.hasStream && in.duration > 0)
        out.time = engine::formatDuration(in.position) + " / " + engine::formatDuration(in.duration);
    // Connecting overrides every other state part; when not connecting and no stream exists, the
    // state text stays empty.
    if (in.connecting) {
        out.state = tr("Connecting");
    } else if (in.hasStream) {
        switch (in.state) {
        case PlayState::kPlaying: out.state = tr("Playing"); break;
        case PlayState::kPaused: out.state = tr("Paused"); break;
        case PlayState::kStopped: out.state = tr("Stopped"); break;
        case PlayState::kNone: break;
        }
        if (in.video) {
            if (in.state == PlayState::kNone) out.state = tr("Stopped");
            if (in.videoShown) appendItem(out.state, tr("Video"));
        } else {
            char kbps[48];
            if (in.bitrateKbps > 0) {
                std::snprintf(kbps, sizeof kbps, in.vbr ? "~%d kbps VBR" : "%d kbps", in.bitrateKbps);
                appendItem(out.state, kbps);
            }
            if (in.recording) appendItem(out.state, tr("REC"));
        }
    }
    char vol[96];
    // The volume factor is rounded to a whole percentage, so 0.5 gives "Vol: 50%" with "Vol"
    // translated.
    std::snprintf(vol, sizeof vol, "%s: %d%%", tr("Vol").c_str(), static_cast<int>(std::lround(in.volume * 100)));
    out.volume = vol;
    return out;
}

std::string buildWindowTitle(const TitleInputs& in) {
    const std::string product = "Vireon";
    if (!in.showTitleInWindow) return product;
    std::string name;
    // A pending connection takes precedence over the current item; the URL's file part is shown,
    // or the whole URL when that part is empty.
    if (!in.connectingTo.empty()) {
        const std::string_view file = pathtext::fileName(in.connectingTo);
        return product + " - " + tr("Connecting") + ": " + (file.empty() ? in.connectingTo : std::string(file));
    }
    // Without a title of its own, an item is called by its entry's title, else its file name.
    const std::string itemName =
        in.currentItemTitle.empty() ? std::string(pathtext::fileName(in.currentItem)) : in.currentItemTitle;
    if (in.video) {
        name = in.videoTitle;
        if (name.empty() && in.hasCurrentItem) name = itemName;
    } else if (in.hasCurrentItem) {
        // Audio prefers the tag title unless the reader reports none or returns empty text.
        name = (in.tagTitleMissing || in.tagTitle.empty()) ? itemName : in.tagTitle;
    }
    return name.empty() ? product : product + " - " + name;
}

}  // namespace shell
