/*
 * Lays out the thirteen tabs' rows as constexpr Control arrays, built with small helpers and
 * variable templates so each row is one entry, and hands them out by tab through pageControls. A
 * row's Value binds an OptionsForm member to a path into storage::Settings through ref or element,
 * and its Step places the write among OK's requests to the player. Row order is the Tab order on
 * the page and the order forEachControl visits. Rows without a setting are filled at opening by
 * their own code, and rows at step kOwnCode are written back by OK's own code.
 */
#include "shell/options/options_fields.h"

#include "platform/string_table.h"

namespace options {
namespace {

namespace keys = storage::keys;
using F = OptionsForm;
using S = storage::Settings;
using Play = S::Playback;
using Rec = S::Recording;
using Move = S::Movement;
using Fx = S::Effects;
using Dsp = S::DspEffects;
using Adv = S::Advanced;
using Touch = S::SoundTouch;
using K = ControlKind;

// A check box over the form's `form` and the record's value at `setting`.
template <auto form, auto... setting>
constexpr Flag flag {ref<form>, ref<setting...>};

// A row of words only, with no label id, value or step.
constexpr Control words(int id, const char* key) { return {K::kText, id, key}; }
// A check box is its own label, so labelId is 0. With no value the rows neither fill nor write it,
// and the default step leaves any write to OK's own code.
constexpr Control check(int id, const char* label, Value value = {}, Step step = Step::kOwnCode) {
    return {K::kCheck, id, label, 0, value, step};
}
// The label's id comes before its text here but after it in Control, so field(K::kCombo, 1000,
// "&Output device:", kIdDevice) makes id 502 with labelId 1000.
constexpr Control field(K kind, int labelId, const char* label, int id, Value value = {}, Step step = Step::kOwnCode) {
    return {kind, id, label, labelId, value, step};
}
constexpr Control button(int id, const char* label) { return {K::kButton, id, label}; }
// A kBeside button ends the row above it, so it must follow the field it serves, as each Browse
// button follows its path field.
constexpr Control beside(int id, const char* label) { return {K::kBeside, id, label}; }

constexpr Step kPlayback = Step::kPlayback;
constexpr Step kLast = Step::kLast;

// Steps differ within this tab: Allow volume above 100% is written at kAmplify, Remember position
// before the device switch, and the other boxes at kPlayback. Register file types, Rewind on
// pause, Volume step and Language keep kOwnCode. Rewind on pause still names a setting, so opening
// reads it through its row. Volume step and Language bind only the form, and the device row has no
// value, so opening fills those three itself.
constexpr Control kPlaybackPage[] = {
    field(K::kCombo, 1000, "&Output device:", kIdDevice),
    check(503, "&Allow volume above 100%", flag<&F::allowAmplify, &S::playback, &Play::allowAmplify>, Step::kAmplify),
    check(504, "&Remember playback state on exit", flag<&F::rememberState, &S::playback, &Play::rememberState>, kPlayback),
    field(K::kCombo, 1001, "Remember p&osition if longer than:", 505,
          Choice {Combo::kRememberPosition, ref<&F::rememberPosMinutes>, ref<&S::playback, &Play::rememberPosMinutes>},
          Step::kBeforeDevice),
    check(531, "&Bring window to front when opening files", flag<&F::bringToFront, &S::playback, &Play::bringToFront>,
          kPlayback),
    check(532, "&Load all files in folder when opening single file", flag<&F::loadFolder, &S::playback, &Play::loadFolder>,
          kPlayback),
    check(539, "&Minimize to system tray", flag<&F::minimizeToTray, &S::playback, &Play::minimizeToTray>, kPlayback),
    check(507, "Show &track name in window title", flag<&F::showTitleInWindow, &S::playback, &Play::showTitleInWindow>,
          kPlayback),
    check(901, "Auto-ad&vance to next playlist item", flag<&F::autoAdvance, &S::playback, &Play::autoAdvance>, kPlayback),
    check(904, "&Follow playback in playlist dialog", flag<&F::playlistFollow, &S::playback, &Play::playlistFollow>,
          kPlayback),
    check(998, "Check for &updates on startup", flag<&F::checkForUpdates, &S::playback, &Play::checkForUpdates>,
          kPlayback),
    check(999, "Allow &multiple instances",
          flag<&F::allowMultipleInstances, &S::playback, &Play::allowMultipleInstances>, kPlayback),
    check(548, "Register all supported &file types",
          flag<&F::registerFileTypes, &S::playback, &Play::registerFileTypes>),
    field(K::kDigits, 903, "Re&wind on pause (ms):", 902,
          Integer {ref<&F::rewindOnPauseMs>, ref<&S::playback, &Play::rewindOnPauseMs>}),
    field(K::kCombo, 1002, "Volu&me step:", 506, Choice {Combo::kVolumeStep, ref<&F::volumeStepPercent>}),
    field(K::kCombo, 1311, "Lan&guage:", 1310, Choice {Combo::kLanguage, ref<&F::language>}),
};

// All values here are written at kLast. The text rows carry their settings-file keys so OK can
// keep the text to what the file reads back. Bitrate opens on 192 kbps when the stored rate, say
// 200, is not an item.
constexpr Control kRecordingPage[] = {
    words(1010, "Record audio output to file. Press R to toggle recording."),
    field(K::kEdit, 1011, "&Output folder:", kIdRecordingPath,
          Text {ref<&F::recordingPath>, ref<&S::recording, &Rec::path>, &keys::recording::kPath}, kLast),
    beside(kIdRecordingBrowse, "&Browse..."),
    field(K::kEdit, 1012, "Filename &template:", 832,
          Text {ref<&F::recordingTemplate>, ref<&S::recording, &Rec::templateText>, &keys::recording::kTemplate}, kLast),
    words(1013, i18n::kRecordingTemplateHint),
    field(K::kCombo, 1014, "&Format:", kIdRecordingFormat,
          Choice {Combo::kRecordingFormat, ref<&F::recordingFormat>, ref<&S::recording, &Rec::format>}, kLast),
    field(K::kCombo, 1015, "&Bitrate:", kIdRecordingBitrate,
          Choice {Combo::kRecordingBitrate, ref<&F::recordingBitrate>, ref<&S::recording, &Rec::bitrate>, 192}, kLast),
    words(1016, "(Bitrate only applies to MP3 and OGG formats)"),
};

// The folder field is read-only and changes only through its Browse button; both values are
// written before the device switch.
constexpr Control kDownloadsPage[] = {
    words(1020, "Configure podcast episode download settings."),
    field(K::kReadOnly, 1021, "&Downloads folder:", kIdDownloadsPath,
          Text {ref<&F::downloadsPath>, ref<&S::downloads, &S::Downloads::path>, &keys::downloads::kPath},
          Step::kBeforeDevice),
    beside(kIdDownloadsBrowse, "&Browse..."),
    check(982, "&Organize downloads into folders by feed title",
          flag<&F::organizeByFeed, &S::downloads, &S::Downloads::organizeByFeed>, Step::kBeforeDevice),
};

// Each box is written at kLast, just before the language.
constexpr Control kSpeechPage[] = {
    words(1030, "Configure speech feedback for various events."),
    check(840, "&Announce track changes", flag<&F::speakTrackChange, &S::speech, &S::Speech::trackChange>, kLast),
    check(841, "Speak &volume when adjusted", flag<&F::speakVolume, &S::speech, &S::Speech::volume>, kLast),
    check(842, "Speak &effect value when adjusted", flag<&F::speakEffect, &S::speech, &S::Speech::effect>, kLast),
};

// Seek unit row `row` of the form over the record's flag `unit`.
template <std::size_t row, bool Move::*unit>
constexpr Flag seekUnit {element<&F::seekUnits, row>, ref<&S::movement, unit>};
constexpr Step kSeek = Step::kSeekUnits;

// Box n binds element n of the form's seekUnits and its own record flag; the chapter box is a
// separate form field. All thirteen boxes are written at kSeekUnits, before OK checks the current
// seek unit.
constexpr Control kMovementPage[] = {
    words(1040, "Seek amounts (use , and . to cycle):"),
    check(510, "&1 second", seekUnit<0, &Move::seek1s>, kSeek),
    check(511, "&5 seconds", seekUnit<1, &Move::seek5s>, kSeek),
    check(512, "1&0 seconds", seekUnit<2, &Move::seek10s>, kSeek),
    check(513, "&30 seconds", seekUnit<3, &Move::seek30s>, kSeek),
    check(514, "1 &minute", seekUnit<4, &Move::seek1m>, kSeek),
    check(515, "5 m&inutes", seekUnit<5, &Move::seek5m>, kSeek),
    check(516, "10 min&utes", seekUnit<6, &Move::seek10m>, kSeek),
    check(545, "3&0 minutes", seekUnit<7, &Move::seek30m>, kSeek),
    check(546, "1 &hour", seekUnit<8, &Move::seek1h>, kSeek),
    check(517, "1 &track", seekUnit<9, &Move::seek1t>, kSeek),
    check(518, "5 t&racks", seekUnit<10, &Move::seek5t>, kSeek),
    check(519, "10 trac&ks", seekUnit<11, &Move::seek10t>, kSeek),
    check(900, "1 c&hapter (if available)", flag<&F::chapterSeek, &S::movement, &Move::chapterSeek>, kSeek),
};

// Neither row has a value: the dialog's Global Hotkeys code fills both and acts on them. No helper
// makes a kHotkeyList row, so it is written out in full, with labelId 0.
constexpr Control kHotkeysPage[] = {
    check(kIdHotkeysEnabled, "&Enable global hotkeys"),
    {K::kHotkeyList, kIdHotkeyList, "Global Hotkeys"},
};

// Stream effect `n` of the form over the record's flag `effect`; DSP effect group `group`
// over `effect` (OK switches these itself, each with the player).
template <std::size_t n, bool Fx::*effect>
constexpr Flag streamEffect {element<&F::streamEffects, n>, ref<&S::effects, effect>};
// The group is the index into the form's dspEffects, not the row's place on the page. Index 0
// belongs to the reverb list and is not bound here.
template <std::size_t group, bool Dsp::*effect>
constexpr Flag dspEffect {element<&F::dspEffects, group>, ref<&S::dspEffects, effect>};
constexpr Step kStream = Step::kStreamEffects;

// The stream boxes and Step are written at kStreamEffects; Reverb and the DSP boxes keep kOwnCode.
// 3D Audio is group 7 and Convolution group 6, so the Tab order differs from the group order. The
// IR File field has no value: opening copies the path into convolutionIR itself.
constexpr Control kEffectsPage[] = {
    words(1050, "Stream effects ([ ] to cycle, Up/Down to adjust):"),
    check(550, "&Volume (0-400%)", streamEffect<0, &Fx::volume>, kStream),
    check(551, "&Pitch (-12 to +12 semitones)", streamEffect<1, &Fx::pitch>, kStream),
    check(552, "&Tempo (-50% to +100%)", streamEffect<2, &Fx::tempo>, kStream),
    check(553, "Playback &Rate (0.5x - 2x)", streamEffect<3, &Fx::rate>, kStream),
    field(K::kCombo, 1051, "Step:", 554,
          Choice {Combo::kRateStepMode, ref<&F::rateStepMode>, ref<&S::effects, &Fx::rateStepMode>}, kStream),
    words(1052, "DSP effects (enable to add their parameters to cycle list):"),
    field(K::kCombo, 1053, "Re&verb:", 560,
          Choice {Combo::kReverb, ref<&F::reverbAlgorithm>, ref<&S::effects, &Fx::reverbAlgorithm>}),
    check(561, "&Echo", dspEffect<1, &Dsp::echo>),
    check(562, "E&Q (Bass/Mid/Treble)", dspEffect<2, &Dsp::eq>),
    check(563, "&Compressor", dspEffect<3, &Dsp::compressor>),
    check(564, "&Stereo Width (0-200%)", dspEffect<4, &Dsp::stereoWidth>),
    check(565, "Ce&nter Cancel (-100 to +100%)", dspEffect<5, &Dsp::centerCancel>),
    check(566, "&3D Audio (HRTF/Binaural)", dspEffect<7, &Dsp::spatialAudio>),
    check(920, "Co&nvolution Reverb", dspEffect<6, &Dsp::convolution>),
    field(K::kReadOnly, 1054, "IR File:", kIdIrFile),
    beside(kIdIrChoose, "..."),
};

// Tempo algorithm and the EQ frequencies are written ahead of the step where the volume method
// follows Legacy volume.
constexpr Step kEq = Step::kBeforeLegacy;

// Buffer size and Update period open on 500 ms and 100 ms when the stored value is not an item.
// The EQ rows are Decimal: opening shows the float rounded to a whole number, and OK writes only
// within range, so 10 typed for Bass keeps the stored bass frequency. Legacy volume keeps
// kOwnCode, and the Reset button acts at once.
constexpr Control kAdvancedPage[] = {
    words(1060, "Audio buffer settings (changes apply on next file load):"),
    field(K::kCombo, 1061, "&Buffer size:", 570,
          Choice {Combo::kBufferSize, ref<&F::bufferSize>, ref<&S::advanced, &Adv::bufferSize>, 500}, Step::kAudioBuffer),
    field(K::kCombo, 1062, "&Update period:", 571,
          Choice {Combo::kUpdatePeriod, ref<&F::updatePeriod>, ref<&S::advanced, &Adv::updatePeriod>, 100},
          Step::kAudioBuffer),
    words(1063, "Lower values reduce latency but may cause audio glitches."),
    field(K::kCombo, 1064, "Tempo/pitch &algorithm (changes apply on next file load):", 572,
          Choice {Combo::kTempoAlgorithm, ref<&F::tempoAlgorithm>, ref<&S::advanced, &Adv::tempoAlgorithm>}, kEq),
    words(1065, "EQ frequencies (Hz) - changes apply on next EQ enable:"),
    field(K::kDigits, 1066, "Bass (20-500):", 573,
          Decimal {ref<&F::eqBassFreq>, ref<&S::advanced, &Adv::eqBassFreq>, 20, 500}, kEq),
    field(K::kDigits, 1067, "Mid (200-5k):", 574,
          Decimal {ref<&F::eqMidFreq>, ref<&S::advanced, &Adv::eqMidFreq>, 200, 5000}, kEq),
    field(K::kDigits, 1068, "Treble (2k-20k):", 575,
          Decimal {ref<&F::eqTrebleFreq>, ref<&S::advanced, &Adv::eqTrebleFreq>, 2000, 20000}, kEq),
    check(576, "&Legacy volume (faster, but affects recordings)",
          flag<&F::legacyVolume, &S::advanced, &Adv::legacyVolume>),
    check(577, "Disable &batch delay (only catches one file at a time)",
          flag<&F::disableBatchDelay, &S::advanced, &Adv::disableBatchDelay>, kLast),
    button(kIdResetOrder, "Reset station/podcast &order to alphabetical"),
};

// The key row names a setting, but opening replaces what it reads with the key passed to
// formFromSettings.
constexpr Control kYouTubePage[] = {
    field(K::kPassword, 1071, "YouTube Data &API key (optional, enables search):", kIdApiKey,
          Text {ref<&F::apiKey>, ref<&S::youTube, &S::YouTube::apiKey>, &keys::youTube::kApiKey}, kLast),
    words(1072, i18n::kApiKeyConsoleHint),
    words(1073, "Without API key, yt-dlp will be used for search (slower)."),
};

// AA filter length opens on 32 and is written only from 8 to 128. Interpolation opens on 1, Cubic,
// and is written only from 0 to 2. Sequence, Seek window and Overlap take 0-200, 0-100 and 0-50,
// so 250 typed for Sequence keeps the stored value.
constexpr Control kSoundTouchPage[] = {
    words(1080, "SoundTouch settings (changes apply on next file load):"),
    check(580, "&Anti-alias filter", flag<&F::antiAliasFilter, &S::soundTouch, &Touch::antiAliasFilter>, kLast),
    field(K::kCombo, 1081, "AA filter &length:", 581,
          Choice {Combo::kAAFilterLength, ref<&F::aaFilterLength>, ref<&S::soundTouch, &Touch::aaFilterLength>, 32, 8,
                  128},
          kLast),
    check(582, "&Quick algorithm (lower quality, less CPU)",
          flag<&F::quickAlgorithm, &S::soundTouch, &Touch::quickAlgorithm>, kLast),
    check(586, "&Prevent click (reduces artifacts)", flag<&F::preventClick, &S::soundTouch, &Touch::preventClick>,
          kLast),
    field(K::kCombo, 1082, "&Interpolation:", 587,
          Choice {Combo::kInterpolation, ref<&F::interpolation>, ref<&S::soundTouch, &Touch::algorithm>, 1, 0, 2}, kLast),
    field(K::kDigits, 1083, "&Sequence (ms):", 583,
          Integer {ref<&F::sequenceMs>, ref<&S::soundTouch, &Touch::sequenceMs>, 0, 200}, kLast),
    field(K::kDigits, 1084, "See&k window:", 584,
          Integer {ref<&F::seekWindowMs>, ref<&S::soundTouch, &Touch::seekWindowMs>, 0, 100}, kLast),
    field(K::kDigits, 1085, "&Overlap:", 585,
          Integer {ref<&F::overlapMs>, ref<&S::soundTouch, &Touch::overlapMs>, 0, 50}, kLast),
    words(1086, "(0 = automatic for Sequence/Seek window)"),
};

constexpr Control kSpeedyPage[] = {
    words(1090, "Google Speedy algorithm settings:"),
    words(1091, "Speedy uses nonlinear speedup optimized for speech."),
    words(1092, "It compresses vowels more than consonants for clarity."),
    check(610, "&Enable nonlinear speedup (recommended for speech)",
          flag<&F::nonlinearSpeedup, &S::speedy, &S::Speedy::nonlinearSpeedup>, kLast),
};

// The preset list gives no fallback, so a stored preset that is not an item opens on item 0.
// Tonality limit is written only from 0 to 20000.
constexpr Control kSignalsmithPage[] = {
    words(1100, "Signalsmith Stretch settings (changes apply on next file load):"),
    field(K::kCombo, 1101, "&Quality preset:", 615,
          Choice {Combo::kSignalsmithPreset, ref<&F::signalsmithPreset>, ref<&S::signalsmith, &S::Signalsmith::preset>},
          kLast),
    field(K::kDigits, 1102, "&Tonality limit (Hz, 0 = auto):", 616,
          Integer {ref<&F::tonalityLimit>, ref<&S::signalsmith, &S::Signalsmith::tonalityLimit>, 0, 20000}, kLast),
    words(1103, "Higher tonality limits preserve more harmonics during pitch shift."),
    words(1104, "Use 0 for automatic, or 4000-8000 for speech, 8000-16000 for music."),
};

// Max voices is written only from 1 to 1000, so 0 keeps the stored count.
constexpr Control kMidiPage[] = {
    words(1110, "MIDI playback settings (BASSMIDI):"),
    field(K::kEdit, 1111, "&SoundFont (.sf2/.sf3):", kIdSoundFont,
          Text {ref<&F::soundFont>, ref<&S::midi, &S::Midi::soundFont>, &keys::midi::kSoundFont}, kLast),
    beside(kIdSoundFontBrowse, "&Browse..."),
    field(K::kDigits, 1112, "Ma&x voices (polyphony):", 622,
          Integer {ref<&F::maxVoices>, ref<&S::midi, &S::Midi::maxVoices>, 1, 1000}, kLast),
    words(1113, "(1-1000, default 128)"),
    check(623, "Use s&inc interpolation (higher quality, more CPU)", flag<&F::sincInterp, &S::midi, &S::Midi::sincInterp>,
          kLast),
};

// Indexed by tab number, so the order must match kTabNames: index 5 is Global Hotkeys.
constexpr std::span<const Control> kPages[kTabCount] = {
    kPlaybackPage, kRecordingPage, kDownloadsPage, kSpeechPage,      kMovementPage, kHotkeysPage, kEffectsPage,
    kAdvancedPage, kYouTubePage,   kSoundTouchPage, kSpeedyPage,     kSignalsmithPage, kMidiPage};

}  // namespace

// Expects tab in 0 .. kTabCount - 1, as forEachControl passes; the index is not checked.
std::span<const Control> pageControls(int tab) { return kPages[tab]; }

}  // namespace options
