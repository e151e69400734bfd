/*
 * Holds the fixed tables the shell builds its menus and key handling from: the menu bar popups,
 * the tray menu, the video popup and the accelerator list. Each is built on first call into a
 * function-local static and returned by reference, so the reference stays valid for the rest of
 * the program. Menu text is English with & mnemonics, and any shortcut shown follows a tab.
 * commandForKey resolves a key press by a linear scan of the accelerator table, returning the
 * first entry whose key and filtered modifiers match exactly.
 */
#include "shell/command_table.h"

#include "shell/command_ids.h"

namespace shell {
namespace {

// Id 0 with a null text is how every layout here marks a separator, so code walking a layout must
// test text before using it.
constexpr MenuItem kSeparator {0, nullptr};

}  // namespace

// The text after a tab is only shown; key presses are resolved through acceleratorTable. For
// example, that table gives kCmdParamUp for Up alone and kCmdVolumeUp for Ctrl+Up. The Recent
// Files entry carries kRecentFilesSubmenu (-1) in place of a command, marking where the submenu
// goes.
const std::vector<MenuPopup>& menuBarLayout() {
    static const std::vector<MenuPopup> layout = {
        {"&File",
         {{kCmdOpen, "&Open...\tCtrl+O"},
          {kCmdAddFolder, "Add &Folder...\tCtrl+Shift+O"},
          {kCmdPlaylist, "&Playlist...\tCtrl+P"},
          {kCmdOpenUrl, "Open &URL...\tCtrl+U"},
          {kCmdPaste, "Paste from clip&board\tCtrl+V"},
          {kCmdYouTube, "&YouTube...\tCtrl+Y"},
          {kCmdRadio, "&Radio...\tCtrl+R"},
          {kCmdAddFavorite, "&Add Stream to Favorites...\tCtrl+D"},
          {kCmdPodcasts, "&Podcasts...\tCtrl+Shift+P"},
          {kCmdSchedule, "&Schedule...\tCtrl+S"},
          {kCmdSongHistory, "Song &History...\tCtrl+Shift+H"},
          kSeparator,
          {kRecentFilesSubmenu, "Recent &Files"},
          kSeparator,
          {kCmdHideToTray, "&Hide to Tray\tCtrl+H"},
          kSeparator,
          {kCmdOptions, "O&ptions...\tCtrl+,"},
          kSeparator,
          {kCmdExit, "E&xit\tAlt+F4"}}},
        {"&Playback",
         {{kCmdPlay, "&Play\tX"},
          {kCmdPause, "Pa&use\tC"},
          {kCmdPlayPause, "Play/Pause\tSpace"},
          {kCmdStop, "&Stop\tV"},
          kSeparator,
          {kCmdPrevious, "P&revious\tZ"},
          {kCmdNext, "&Next\tB"},
          kSeparator,
          {kCmdShuffle, "S&huffle\tH"},
          {kCmdRepeat, "R&epeat\tE"},
          kSeparator,
          {kCmdSeekBackward, "Seek &Backward\tLeft"},
          {kCmdSeekForward, "Seek &Forward\tRight"},
          {kCmdBeginning, "&Beginning\tHome"},
          {kCmdJumpToTime, "&Jump to Time...\tJ"},
          kSeparator,
          {kCmdVolumeUp, "Volume &Up\tUp"},
          {kCmdVolumeDown, "Volume &Down\tDown"},
          kSeparator,
          {kCmdSpeakElapsed, "Speak &Elapsed\tCtrl+Shift+E"},
          {kCmdSpeakRemaining, "Speak &Remaining\tCtrl+Shift+R"},
          {kCmdSpeakTotal, "Speak &Total\tCtrl+Shift+T"}}},
        {"&Video",
         {{kCmdFullscreen, "&Fullscreen\tF11"},
          kSeparator,
          {kCmdCycleSubtitles, "Cycle &Subtitles"},
          {kCmdLoadSubtitles, "&Load Subtitle File..."},
          {kCmdSubtitlesOff, "Subtitles &Off"},
          kSeparator,
          {kCmdCycleAudioTrack, "Cycle &Audio Track"},
          kSeparator,
          {kCmdCycleAspect, "Cycle Aspect &Ratio"},
          kSeparator,
          {kCmdScreenshot, "Take Scr&eenshot"}}},
        {"&Help",
         {{kCmdManual, "&Manual\tF1"},
          {kCmdReadme, "&Readme"},
          {kCmdCheckUpdates, "Check for &Updates..."},
          kSeparator,
          {kCmdLoadedPlugins, "&Loaded Plugins..."},
          kSeparator,
          {kCmdTestYouTube, "&Test YouTube playback"},
          {kCmdClearYouTubeCache, "C&lear YouTube cache..."},
          kSeparator,
          {kCmdAuditLayout, "Audit dialog &layout..."}}},
    };
    return layout;
}

// The tray uses its own restore and exit ids; the dispatcher sends kCmdTrayExit to the same window
// close as kCmdExit.
const std::vector<MenuItem>& trayMenuLayout() {
    static const std::vector<MenuItem> layout = {
        {kCmdTrayRestore, "&Restore"}, kSeparator,
        {kCmdPlayPause, "&Play/Pause"}, {kCmdStop, "&Stop"}, {kCmdPrevious, "P&revious"}, {kCmdNext, "&Next"},
        kSeparator, {kCmdTrayExit, "E&xit"},
    };
    return layout;
}

// Shares its command ids with the Video menu, so an item here behaves exactly like its menu bar
// twin.
const std::vector<MenuItem>& videoPopupLayout() {
    static const std::vector<MenuItem> layout = {
        {kCmdFullscreen, "Fullscreen\tF11"}, kSeparator,
        {kCmdCycleSubtitles, "Cycle Subtitles"}, {kCmdLoadSubtitles, "Load Subtitle File..."},
        {kCmdCycleAudioTrack, "Cycle Audio Track"}, {kCmdCycleAspect, "Cycle Aspect Ratio"}, kSeparator,
        {kCmdScreenshot, "Take Screenshot"},
    };
    return layout;
}

// Order matters: commandForKey returns the first match, so if a key and modifier pair appeared
// twice, the earlier entry would win.
const std::vector<Accelerator>& acceleratorTable() {
    using Qt::ControlModifier;
    using Qt::NoModifier;
    using Qt::ShiftModifier;
    const Qt::KeyboardModifiers ctrlShift = ControlModifier | ShiftModifier;
    // The lambda runs once, when the static is first initialised, and uses ctrlShift only during
    // that call.
    static const std::vector<Accelerator> table = [&] {
        std::vector<Accelerator> t = {
            {ControlModifier, Qt::Key_O, kCmdOpen},
            {ControlModifier, Qt::Key_Comma, kCmdOptions},
            {ControlModifier, Qt::Key_U, kCmdOpenUrl},
            {ControlModifier, Qt::Key_Y, kCmdYouTube},
            {ControlModifier, Qt::Key_H, kCmdHideToTray},
            {ControlModifier, Qt::Key_R, kCmdRadio},
            {ControlModifier, Qt::Key_S, kCmdSchedule},
            {ctrlShift, Qt::Key_O, kCmdAddFolder},
            {ControlModifier, Qt::Key_P, kCmdPlaylist},
            {ControlModifier, Qt::Key_D, kCmdAddFavorite},
            {NoModifier, Qt::Key_F1, kCmdManual},
            {ControlModifier, Qt::Key_V, kCmdPaste},
            {NoModifier, Qt::Key_Space, kCmdPlayPause},
            {NoModifier, Qt::Key_V, kCmdStop},
            {NoModifier, Qt::Key_Z, kCmdPrevious},
            {NoModifier, Qt::Key_B, kCmdNext},
            {NoModifier, Qt::Key_Left, kCmdSeekBackward},
            {NoModifier, Qt::Key_Right, kCmdSeekForward},
            {ControlModifier, Qt::Key_Up, kCmdVolumeUp},
            {ControlModifier, Qt::Key_Down, kCmdVolumeDown},
            {ctrlShift, Qt::Key_E, kCmdSpeakElapsed},
            {ctrlShift, Qt::Key_R, kCmdSpeakRemaining},
            {ctrlShift, Qt::Key_T, kCmdSpeakTotal},
            {NoModifier, Qt::Key_X, kCmdPlay},
            {NoModifier, Qt::Key_C, kCmdPause},
            {NoModifier, Qt::Key_H, kCmdShuffle},
            {NoModifier, Qt::Key_Home, kCmdBeginning},
            {NoModifier, Qt::Key_J, kCmdJumpToTime},
            {NoModifier, Qt::Key_U, kCmdMute},
            {NoModifier, Qt::Key_E, kCmdRepeat},
            {NoModifier, Qt::Key_Comma, kCmdPrevSeekUnit},
            {NoModifier, Qt::Key_Period, kCmdNextSeekUnit},
            {NoModifier, Qt::Key_BracketLeft, kCmdPrevParam},
            {NoModifier, Qt::Key_BracketRight, kCmdNextParam},
            {NoModifier, Qt::Key_Up, kCmdParamUp},
            {NoModifier, Qt::Key_Down, kCmdParamDown},
            {NoModifier, Qt::Key_Backspace, kCmdParamReset},
            {ControlModifier, Qt::Key_Home, kCmdParamMin},
            {ControlModifier, Qt::Key_End, kCmdParamMax},
            {NoModifier, Qt::Key_A, kCmdDeviceMenu},
            {NoModifier, Qt::Key_P, kCmdPresetsMenu},
            {ControlModifier, Qt::Key_Equal, kCmdToggle3D},
            {ControlModifier, Qt::Key_Minus, kCmdToggleConvolution},
            {NoModifier, Qt::Key_M, kCmdAddBookmark},
            {ControlModifier, Qt::Key_M, kCmdBookmarks},
            {NoModifier, Qt::Key_R, kCmdToggleRecording},
            {ctrlShift, Qt::Key_P, kCmdPodcasts},
            {ctrlShift, Qt::Key_H, kCmdSongHistory},
            {NoModifier, Qt::Key_F11, kCmdFullscreen},
            {ctrlShift, Qt::Key_A, kCmdCycleAudioTrack},
            {ctrlShift, Qt::Key_S, kCmdScreenshot},
        };
        // Ctrl+1..Ctrl+0: the effect toggles 240-249.
        for (int i = 0; i < 10; ++i) t.push_back({ControlModifier, i == 9 ? Qt::Key_0 : Qt::Key_1 + i, kCmdToggleVolumeEffect + i});
        // 0-9: track information (0 = file name, 1 = title ... 9 = duration).
        for (int d = 0; d <= 9; ++d) t.push_back({NoModifier, Qt::Key_0 + d, kCmdSpeakFileName + d});
        // Shift+1..Shift+9, Shift+0: the Tag window 270-279.
        for (int i = 0; i < 10; ++i) t.push_back({ShiftModifier, i == 9 ? Qt::Key_0 : Qt::Key_1 + i, kCmdTagTitle + i});
        // Qt::Key_1 to Key_9 are consecutive codes, so Key_1 + i gives digits 1 to 9 and i == 9 is
        // mapped to Key_0. Thus Ctrl+1 gives kCmdToggleVolumeEffect and Ctrl+0 gives
        // kCmdToggleVolumeEffect + 9. The plain digit loop instead runs Key_0 + d straight
        // through: 0 gives kCmdSpeakFileName and 9 gives kCmdSpeakFileName + 9.
        return t;
    }();
    return table;
}

// Only the Ctrl, Shift, Alt, Meta and Keypad bits are compared, and the comparison is exact.
// Ctrl+Shift+O therefore gives kCmdAddFolder and never kCmdOpen. A keypad 5 arrives with
// KeypadModifier set, matches no plain digit entry and yields 0.
int commandForKey(Qt::KeyboardModifiers modifiers, int key) {
    const Qt::KeyboardModifiers relevant =
        modifiers & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier | Qt::KeypadModifier);
    for (const Accelerator& a : acceleratorTable())
        if (a.key == key && a.modifiers == relevant) return a.command;
    // 0 means no entry matched; no command uses it, since it is the separator id.
    return 0;
}

}  // namespace shell
