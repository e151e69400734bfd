// The Options dialog's controls as one table, tab by tab, in the order the user meets them
// with Tab. A row is one control: how it is made (its kind, id and label) and, for a control
// that shows a setting, where the value lives in the form and in the settings record, how it
// is shown and checked, and at which step of OK it is written back. Building the pages,
// reading the record into the form (formFromSettings) and writing it back (applyOptions) all
// walk these rows; what a row cannot say (the device list, the language, the volume step,
// requests to the player) is their own code.
#pragma once

#include "shell/options/options_form.h"
#include "storage/settings.h"

#include <climits>
#include <cstddef>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace options {

// The tab names (translation keys), in tab order.
inline constexpr const char* kTabNames[] = {
    "Playback", "Recording", "Downloads", "Speech", "Movement", "Global Hotkeys", "Effects",
    "Advanced", "YouTube", "SoundTouch", "Speedy", "Signalsmith", "MIDI"};
inline constexpr int kTabCount = 13;

// Controls that the dialog's own code reaches by id.
inline constexpr int kIdDevice = 502;
inline constexpr int kIdRecordingPath = 830;
inline constexpr int kIdRecordingBrowse = 831;
inline constexpr int kIdRecordingFormat = 833;
inline constexpr int kIdRecordingBitrate = 834;
inline constexpr int kIdDownloadsPath = 980;
inline constexpr int kIdDownloadsBrowse = 981;
inline constexpr int kIdHotkeysEnabled = 544;
inline constexpr int kIdHotkeyList = 540;
inline constexpr int kIdIrFile = 921;
inline constexpr int kIdIrChoose = 922;
inline constexpr int kIdResetOrder = 578;
inline constexpr int kIdSoundFont = 620;
inline constexpr int kIdSoundFontBrowse = 621;
inline constexpr int kIdApiKey = 762;

// A value inside a record of type R, for writing (`at`) and for reading (`in`); empty when
// the row has no such value.
template <class R, class T>
struct Ref {
    T& (*at)(R&) = nullptr;
    const T& (*in)(const R&) = nullptr;
    explicit operator bool() const { return at != nullptr; }
};

namespace detail {
template <class M>
struct ClassOf;
template <class C, class T>
struct ClassOf<T C::*> {
    using type = C;
};
template <auto... path, class R>
constexpr auto& follow(R& record) {
    return (record .* ... .* path);
}
}  // namespace detail

// The value reached from a record through the member pointers `path`, outermost first:
// ref<&Settings::playback, &Settings::Playback::loadFolder>.
template <auto first, auto... rest>
inline constexpr auto ref = [] {
    using R = typename detail::ClassOf<decltype(first)>::type;
    using T = std::remove_cvref_t<decltype(detail::follow<first, rest...>(std::declval<R&>()))>;
    return Ref<R, T> {[](R& r) -> T& { return detail::follow<first, rest...>(r); },
                      [](const R& r) -> const T& { return detail::follow<first, rest...>(r); }};
}();

// Element `i` of the array member `array`: element<&OptionsForm::seekUnits, 3>.
template <auto array, std::size_t i>
inline constexpr auto element = [] {
    using R = typename detail::ClassOf<decltype(array)>::type;
    using T = std::remove_cvref_t<decltype((std::declval<R&>().*array)[i])>;
    return Ref<R, T> {[](R& r) -> T& { return (r.*array)[i]; }, [](const R& r) -> const T& { return (r.*array)[i]; }};
}();

template <class T>
using SettingRef = Ref<storage::Settings, T>;

// What a control shows. `form` is the form's value; `setting` the record's, when OK's rows
// read and write it (see Step). Writing checks as each kind says; a value that fails the check
// leaves the record as it was.
struct Flag {  // a check box
    Ref<OptionsForm, bool> form;
    SettingRef<bool> setting {};
};
struct Choice {  // a drop-down list of `items`; opening shows `fallback` when no item matches
    Combo items;
    Ref<OptionsForm, int> form;
    SettingRef<int> setting {};
    int fallback = 0;
    int lo = INT_MIN, hi = INT_MAX;  // written only inside these
};
struct Text {  // text kept to what the settings file reads back of `key`
    Ref<OptionsForm, std::string> form;
    SettingRef<std::string> setting {};
    const storage::keys::Text* key = nullptr;
};
struct Integer {  // a whole number, written only inside lo .. hi
    Ref<OptionsForm, std::string> form;
    SettingRef<int> setting {};
    int lo = INT_MIN, hi = INT_MAX;
};
struct Decimal {  // a number shown whole, written only inside lo .. hi
    Ref<OptionsForm, std::string> form;
    SettingRef<float> setting {};
    double lo = 0, hi = 0;
};
using Value = std::variant<std::monostate, Flag, Choice, Text, Integer, Decimal>;

// When OK writes a row's value into the record: the steps lie between the requests OK makes
// of the player, so each request finds the record as it was always found (applyOptions).
enum class Step {
    kOwnCode,        // not by the rows: OK's own code writes it (a rule or a request of its own)
    kPlayback,       // the Playback boxes, before the window title is refreshed
    kBeforeDevice,   // before the device switch
    kAmplify,        // before the volume is checked
    kSeekUnits,      // before the current seek unit is checked
    kStreamEffects,  // before the current effect is checked
    kAudioBuffer,    // before the buffer is set
    kBeforeLegacy,   // before the volume method follows Legacy volume
    kLast,           // before the language
};

enum class ControlKind {
    kText,        // words, wrapped
    kCheck,       // a check box whose text is the label
    kCombo,       // a label and the drop-down list it names, on one row
    kEdit,        // a label and the text field it names, on one row
    kDigits,      //   ... a field that takes digits only
    kReadOnly,    //   ... a field that is only read
    kPassword,    //   ... a field that hides what it holds
    kButton,      // a push button on a row of its own
    kBeside,      // a push button at the end of the row above
    kHotkeyList,  // the list of global hotkeys with its Add, Edit and Remove buttons
};

struct Control {
    ControlKind kind;
    int id;
    const char* label;  // translation key: the text of a check box, button or words, or the label's
    int labelId = 0;    // the label's own id (lists and fields)
    Value value {};
    Step step = Step::kOwnCode;
};

// The rows of tab `tab` (0 .. kTabCount - 1).
std::span<const Control> pageControls(int tab);

// Calls fn(control) for every row of every tab, in order.
template <class Fn>
void forEachControl(Fn&& fn) {
    for (int tab = 0; tab < kTabCount; ++tab)
        for (const Control& c : pageControls(tab)) fn(c);
}

// Calls fn(value) with the row's value, whatever its kind; nothing for a row without one.
template <class Fn>
void visitValue(const Control& c, Fn&& fn) {
    std::visit(
        [&](const auto& value) {
            if constexpr (!std::is_same_v<std::decay_t<decltype(value)>, std::monostate>) fn(value);
        },
        c.value);
}

}  // namespace options
