#include "shell/options/options_dialog.h"

#include "dialogkit/announce.h"
#include "dialogkit/boxes.h"
#include "dialogkit/dialog_setup.h"
#include "dialogkit/list_keys.h"
#include "dialogkit/list_rows.h"
#include "dialogkit/list_widget.h"
#include "dialogkit/text.h"
#include "platform/hotkeys/hotkey_set.h"
#include "platform/speech_queue.h"
#include "platform/string_table.h"
#include "shell/options/dialog_units.h"
#include "shell/options/hotkey_dialog.h"
#include "shell/options/options_apply.h"
#include "shell/options/options_ports.h"
#include "storage/settings.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace options {
namespace {

using dialogkit::qs;
using dialogkit::qtr;
using dialogkit::u8;

constexpr int kIdTabs = 501;
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;
constexpr int kIdDevice = 502;
constexpr int kIdRecordingPath = 830;
constexpr int kIdRecordingBrowse = 831;
constexpr int kIdRecordingFormat = 833;
constexpr int kIdRecordingBitrate = 834;
constexpr int kIdDownloadsPath = 980;
constexpr int kIdDownloadsBrowse = 981;
constexpr int kIdHotkeysEnabled = 544;
constexpr int kIdHotkeyList = 540;
constexpr int kIdIrFile = 921;
constexpr int kIdIrChoose = 922;
constexpr int kIdResetOrder = 578;
constexpr int kIdSoundFont = 620;
constexpr int kIdSoundFontBrowse = 621;
constexpr int kIdApiKey = 762;
constexpr int kYouTubeTab = 8;

// Which form value each check box, drop-down list and text field shows.
using FlagOf = bool& (*)(OptionsForm&);
using NumberOf = int& (*)(OptionsForm&);
using TextOf = std::string& (*)(OptionsForm&);
struct CheckField {
    int id;
    FlagOf value;
};
struct ComboField {
    int id;
    Combo items;
    NumberOf value;
};
struct TextField {
    int id;
    TextOf value;
};

#define FLAG(member) [](OptionsForm& f) -> bool& { return f.member; }
#define NUMBER(member) [](OptionsForm& f) -> int& { return f.member; }
#define TEXT(member) [](OptionsForm& f) -> std::string& { return f.member; }

const CheckField kCheckFields[] = {
    {503, FLAG(allowAmplify)},        {504, FLAG(rememberState)},     {531, FLAG(bringToFront)},
    {532, FLAG(loadFolder)},          {539, FLAG(minimizeToTray)},    {507, FLAG(showTitleInWindow)},
    {901, FLAG(autoAdvance)},         {904, FLAG(playlistFollow)},    {998, FLAG(checkForUpdates)},
    {999, FLAG(allowMultipleInstances)}, {548, FLAG(registerFileTypes)}, {982, FLAG(organizeByFeed)},
    {840, FLAG(speakTrackChange)},    {841, FLAG(speakVolume)},       {842, FLAG(speakEffect)},
    {510, FLAG(seekUnits[0])},        {511, FLAG(seekUnits[1])},      {512, FLAG(seekUnits[2])},
    {513, FLAG(seekUnits[3])},        {514, FLAG(seekUnits[4])},      {515, FLAG(seekUnits[5])},
    {516, FLAG(seekUnits[6])},        {545, FLAG(seekUnits[7])},      {546, FLAG(seekUnits[8])},
    {517, FLAG(seekUnits[9])},        {518, FLAG(seekUnits[10])},     {519, FLAG(seekUnits[11])},
    {900, FLAG(chapterSeek)},         {550, FLAG(streamEffects[0])},  {551, FLAG(streamEffects[1])},
    {552, FLAG(streamEffects[2])},    {553, FLAG(streamEffects[3])},  {561, FLAG(dspEffects[1])},
    {562, FLAG(dspEffects[2])},       {563, FLAG(dspEffects[3])},     {564, FLAG(dspEffects[4])},
    {565, FLAG(dspEffects[5])},       {566, FLAG(dspEffects[7])},     {920, FLAG(dspEffects[6])},
    {576, FLAG(legacyVolume)},        {577, FLAG(disableBatchDelay)}, {580, FLAG(antiAliasFilter)},
    {582, FLAG(quickAlgorithm)},      {586, FLAG(preventClick)},      {610, FLAG(nonlinearSpeedup)},
    {623, FLAG(sincInterp)},
};

const ComboField kComboFields[] = {
    {505, Combo::kRememberPosition, NUMBER(rememberPosMinutes)},
    {506, Combo::kVolumeStep, NUMBER(volumeStepPercent)},
    {1310, Combo::kLanguage, NUMBER(language)},
    {833, Combo::kRecordingFormat, NUMBER(recordingFormat)},
    {834, Combo::kRecordingBitrate, NUMBER(recordingBitrate)},
    {554, Combo::kRateStepMode, NUMBER(rateStepMode)},
    {560, Combo::kReverb, NUMBER(reverbAlgorithm)},
    {570, Combo::kBufferSize, NUMBER(bufferSize)},
    {571, Combo::kUpdatePeriod, NUMBER(updatePeriod)},
    {572, Combo::kTempoAlgorithm, NUMBER(tempoAlgorithm)},
    {581, Combo::kAAFilterLength, NUMBER(aaFilterLength)},
    {587, Combo::kInterpolation, NUMBER(interpolation)},
    {615, Combo::kSignalsmithPreset, NUMBER(signalsmithPreset)},
};

// The IR file field shows a file name; the path itself is kept in the form.
const TextField kTextFields[] = {
    {902, TEXT(rewindOnPauseMs)}, {830, TEXT(recordingPath)}, {832, TEXT(recordingTemplate)},
    {980, TEXT(downloadsPath)},   {573, TEXT(eqBassFreq)},    {574, TEXT(eqMidFreq)},
    {575, TEXT(eqTrebleFreq)},    {762, TEXT(apiKey)},        {583, TEXT(sequenceMs)},
    {584, TEXT(seekWindowMs)},    {585, TEXT(overlapMs)},     {616, TEXT(tonalityLimit)},
    {620, TEXT(soundFont)},       {622, TEXT(maxVoices)},
};

#undef FLAG
#undef NUMBER
#undef TEXT

enum class EditKind { kText, kDigits, kReadOnly, kPassword };

// The value of a drop-down list is given to the screen reader from its first focus on: set up
// for all of them at opening, their selection events held up the dialog's first focus event
// by the time a reader took to go through them.
class ExposeOnFocus : public QObject {
public:
    explicit ExposeOnFocus(QComboBox* combo) : QObject(combo), combo_(combo) { combo->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::FocusIn) {
            combo_->removeEventFilter(this);
            dialogkit::exposeComboValue(combo_);
            deleteLater();
        }
        return false;
    }

private:
    QComboBox* combo_;
};

void exposeValueOnFocus(QComboBox* combo) {
    if (combo->property("valueExposed").isNull()) {
        combo->setProperty("valueExposed", true);
        new ExposeOnFocus(combo);
    }
}

// Where the YouTube key is obtained; the field above says what it is for.
const char* const kApiKeyHint = i18n::kApiKeyConsoleHint;

}  // namespace

// Adds the controls of one tab to its page, top to bottom, each with its id.
class OptionsDialog::Page {
public:
    Page(OptionsDialog& dialog, int tab) : dialog_(dialog), tab_(tab), page_(dialog.tabs_->widget(tab)) {
        layout_ = new QVBoxLayout(page_);
    }
    ~Page() { layout_->addStretch(1); }

    QLabel* text(int id, const char* key) {
        auto* label = new QLabel(qtr(key), page_);
        label->setWordWrap(true);
        return place(id, label);
    }
    QCheckBox* check(int id, const char* key) {
        auto* box = new QCheckBox(qtr(key), page_);
        dialog_.checks_[id] = box;
        return place(id, box);
    }
    QPushButton* button(int id, const char* key) { return place(id, dialogkit::button(key, page_)); }
    // A label and the drop-down list it names, on one row.
    QComboBox* combo(int labelId, const char* labelKey, int id) {
        auto* box = new QComboBox(page_);
        labelled(labelId, labelKey, id, box);
        dialog_.combos_[id] = box;
        return box;
    }
    QLineEdit* edit(int labelId, const char* labelKey, int id, EditKind kind) {
        auto* field = new QLineEdit(page_);
        if (kind == EditKind::kDigits)
            field->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), field));
        field->setReadOnly(kind == EditKind::kReadOnly);
        if (kind == EditKind::kPassword) field->setEchoMode(QLineEdit::Password);
        labelled(labelId, labelKey, id, field);
        dialog_.edits_[id] = field;
        return field;
    }
    // The control of the row just added gets a button beside it.
    QPushButton* besideLast(int id, const char* key) {
        auto* b = dialogkit::button(key, page_);
        lastRow_->addWidget(b);
        dialog_.add(id, tab_, b);
        return b;
    }
    QWidget* widget() const { return page_; }
    QVBoxLayout* layout() const { return layout_; }

private:
    template <class W>
    W* place(int id, W* widget) {
        layout_->addWidget(widget);
        dialog_.add(id, tab_, widget);
        return widget;
    }
    void labelled(int labelId, const char* labelKey, int id, QWidget* control) {
        QLabel* label = dialogkit::buddyLabel(labelKey, control, page_);
        lastRow_ = new QHBoxLayout;
        lastRow_->addWidget(label);
        lastRow_->addWidget(control, 1);
        layout_->addLayout(lastRow_);
        dialog_.add(labelId, tab_, label);
        dialog_.add(id, tab_, control);
    }

    OptionsDialog& dialog_;
    int tab_;
    QWidget* page_;
    QVBoxLayout* layout_;
    QHBoxLayout* lastRow_ = nullptr;
};

OptionsDialog::OptionsDialog(QWidget* owner, OptionsPorts& ports) : QDialog(owner), ports_(ports) {
    dialogkit::setUpDialog(*this, "Options");
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName("optionsTabs");
    add(kIdTabs, -1, tabs_);
    for (const char* name : kTabNames) tabs_->addTab(new QWidget, qtr(name));

    using Build = void (OptionsDialog::*)(Page&);
    constexpr Build kBuilders[] = {
        &OptionsDialog::buildPlayback,   &OptionsDialog::buildRecording,  &OptionsDialog::buildDownloads,
        &OptionsDialog::buildSpeech,     &OptionsDialog::buildMovement,   &OptionsDialog::buildHotkeys,
        &OptionsDialog::buildEffects,    &OptionsDialog::buildAdvanced,   &OptionsDialog::buildYouTube,
        &OptionsDialog::buildSoundTouch, &OptionsDialog::buildSpeedy,     &OptionsDialog::buildSignalsmith,
        &OptionsDialog::buildMidi};
    for (int tab = 0; tab < kTabCount; ++tab) {
        Page page(*this, tab);
        (this->*kBuilders[tab])(page);
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    dialogkit::translateButtons(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    add(kIdOk, -1, buttons->button(QDialogButtonBox::Ok));
    add(kIdCancel, -1, buttons->button(QDialogButtonBox::Cancel));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    layout->addWidget(buttons);

    // Ctrl+Tab and Ctrl+Shift+Tab change the tab from any control; the keyboard then stays
    // on the tab bar, where the screen reader reads the new tab's name.
    // The bar takes the keyboard first, so the page leaving does not move it elsewhere.
    auto step = [this](int by) {
        tabs_->tabBar()->setFocus(Qt::TabFocusReason);
        tabs_->setCurrentIndex((tabs_->currentIndex() + by + tabs_->count()) % tabs_->count());
    };
    // The bar's scroll arrows are for the mouse: Tab goes from the tabs to the page.
    for (QWidget* arrow : tabs_->tabBar()->findChildren<QWidget*>()) arrow->setFocusPolicy(Qt::NoFocus);
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)})
        connect(new QShortcut(keys, this), &QShortcut::activated, this, [step] { step(+1); });
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
                                     QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageUp)})
        connect(new QShortcut(keys, this), &QShortcut::activated, this, [step] { step(-1); });

    // Opening: an empty recording folder becomes the Music folder, in the record too (so it
    // stays even when the dialog is cancelled).
    storage::Settings& s = storage::settings();
    if (s.recording.path.empty()) {
        QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
        if (music.isEmpty()) music = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
        s.recording.path = u8(music);
    }
    // The YouTube key may have to be asked of the keyring, which can take a while: that is
    // done when its tab is first shown (until then the field holds the key already known).
    opened_ = formFromSettings(s, ports_.outputDevices(), ports_.currentDevice(), s.youTube.apiKey);
    showForm(opened_);
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int tab) {
        if (tab != kYouTubeTab || apiKeyAsked_) return;
        apiKeyAsked_ = true;
        QLineEdit* field = edits_.at(kIdApiKey);
        if (field->text().isEmpty()) field->setText(qs(storage::youTubeApiKey()));
    });
    fillHotkeys(-1);

    const QSize designed = dialogUnitsToPixels({kDialogWidthUnits, kDialogHeightUnits}, dialogBaseUnits(fontMetrics()));
    resize(designed.expandedTo(minimumSizeHint()));
    tabs_->setCurrentIndex(0);
    tabs_->tabBar()->setFocus();
}

OptionsDialog::~OptionsDialog() = default;

void OptionsDialog::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // A screen reader is told the selected tab when the bar has the keyboard at opening, as
    // it is after every change of tab (Qt names only the bar itself then).
    QTimer::singleShot(0, this, [this] {
        QTabBar* bar = tabs_->tabBar();
        if (!bar->hasFocus() || !QAccessible::isActive()) return;
        QAccessibleEvent event(bar, QAccessible::Focus);
        event.setChild(bar->currentIndex());
        QAccessible::updateAccessibility(&event);
    });
}

void OptionsDialog::add(int id, int tab, QWidget* widget) {
    widget->setProperty("controlId", id);
    controls_.push_back({id, tab, widget});
}

QWidget* OptionsDialog::control(int id) const {
    for (const OptionsControl& c : controls_)
        if (c.id == id) return c.widget;
    return nullptr;
}

// ---- Pages, in the order of their controls ----

void OptionsDialog::buildPlayback(Page& p) {
    device_ = p.combo(1000, "&Output device:", kIdDevice);
    p.check(503, "&Allow volume above 100%");
    p.check(504, "&Remember playback state on exit");
    p.combo(1001, "Remember p&osition if longer than:", 505);
    p.check(531, "&Bring window to front when opening files");
    p.check(532, "&Load all files in folder when opening single file");
    p.check(539, "&Minimize to system tray");
    p.check(507, "Show &track name in window title");
    p.check(901, "Auto-ad&vance to next playlist item");
    p.check(904, "&Follow playback in playlist dialog");
    p.check(998, "Check for &updates on startup");
    p.check(999, "Allow &multiple instances");
    p.check(548, "Register all supported &file types");
    p.edit(903, "Re&wind on pause (ms):", 902, EditKind::kDigits);
    p.combo(1002, "Volu&me step:", 506);
    p.combo(1311, "Lan&guage:", 1310);
}

void OptionsDialog::buildRecording(Page& p) {
    p.text(1010, "Record audio output to file. Press R to toggle recording.");
    p.edit(1011, "&Output folder:", kIdRecordingPath, EditKind::kText);
    connect(p.besideLast(kIdRecordingBrowse, "&Browse..."), &QPushButton::clicked, this,
            [this] { chooseFolder(kIdRecordingPath, "Select recording output folder"); });
    p.edit(1012, "Filename &template:", 832, EditKind::kText);
    p.text(1013, i18n::kRecordingTemplateHint);
    QComboBox* format = p.combo(1014, "&Format:", kIdRecordingFormat);
    connect(format, &QComboBox::currentIndexChanged, this, [this] { updateBitrateEnabled(); });
    p.combo(1015, "&Bitrate:", kIdRecordingBitrate);
    p.text(1016, "(Bitrate only applies to MP3 and OGG formats)");
}

void OptionsDialog::buildDownloads(Page& p) {
    p.text(1020, "Configure podcast episode download settings.");
    p.edit(1021, "&Downloads folder:", kIdDownloadsPath, EditKind::kReadOnly);
    connect(p.besideLast(kIdDownloadsBrowse, "&Browse..."), &QPushButton::clicked, this,
            [this] { chooseFolder(kIdDownloadsPath, "Select downloads folder"); });
    p.check(982, "&Organize downloads into folders by feed title");
}

void OptionsDialog::buildSpeech(Page& p) {
    p.text(1030, "Configure speech feedback for various events.");
    p.check(840, "&Announce track changes");
    p.check(841, "Speak &volume when adjusted");
    p.check(842, "Speak &effect value when adjusted");
}

void OptionsDialog::buildMovement(Page& p) {
    p.text(1040, "Seek amounts (use , and . to cycle):");
    p.check(510, "&1 second");
    p.check(511, "&5 seconds");
    p.check(512, "1&0 seconds");
    p.check(513, "&30 seconds");
    p.check(514, "1 &minute");
    p.check(515, "5 m&inutes");
    p.check(516, "10 min&utes");
    p.check(545, "3&0 minutes");
    p.check(546, "1 &hour");
    p.check(517, "1 &track");
    p.check(518, "5 t&racks");
    p.check(519, "10 trac&ks");
    p.check(900, "1 c&hapter (if available)");
}

void OptionsDialog::buildHotkeys(Page& p) {
    QCheckBox* enabled = p.check(kIdHotkeysEnabled, "&Enable global hotkeys");
    connect(enabled, &QCheckBox::clicked, this, [this] { hotkeysEnabledClicked(); });
    hotkeyList_ = new dialogkit::ListWidget(p.widget());
    hotkeyList_->setAccessibleName(qtr("Global Hotkeys"));
    p.layout()->addWidget(hotkeyList_, 1);
    add(kIdHotkeyList, 5, hotkeyList_);
    auto* row = new QHBoxLayout;
    QPushButton* addButton = nullptr;
    for (auto [id, key] : {std::pair {541, "&Add..."}, std::pair {542, "&Edit..."}, std::pair {543, "&Remove"}}) {
        QPushButton* b = dialogkit::button(key, p.widget());
        if (id == 541) addButton = b;
        row->addWidget(b);
        add(id, 5, b);
        connect(b, &QPushButton::clicked, this, [this, id = id, addButton] {
            if (id == 541) addHotkey();
            else if (id == 542) editHotkey();
            else removeHotkey();
            // The keyboard goes where the next step is (a mnemonic presses a button without
            // focusing it): back to Add after adding, to the list after an edit or a removal,
            // or to Add when the list is empty.
            if (id == 541 || hotkeyList_->count() == 0) addButton->setFocus(Qt::OtherFocusReason);
            else hotkeyList_->setFocus(Qt::OtherFocusReason);
        });
    }
    row->addStretch(1);
    p.layout()->addLayout(row);
    auto* keys = new dialogkit::ListKeys(hotkeyList_);
    keys->on(Qt::Key_Delete, Qt::NoModifier, [this] {
        removeHotkey();
        return true;
    });
}

void OptionsDialog::buildEffects(Page& p) {
    p.text(1050, "Stream effects ([ ] to cycle, Up/Down to adjust):");
    p.check(550, "&Volume (0-400%)");
    p.check(551, "&Pitch (-12 to +12 semitones)");
    p.check(552, "&Tempo (-50% to +100%)");
    p.check(553, "Playback &Rate (0.5x - 2x)");
    p.combo(1051, "Step:", 554);
    p.text(1052, "DSP effects (enable to add their parameters to cycle list):");
    p.combo(1053, "Re&verb:", 560);
    p.check(561, "&Echo");
    p.check(562, "E&Q (Bass/Mid/Treble)");
    p.check(563, "&Compressor");
    p.check(564, "&Stereo Width (0-200%)");
    p.check(565, "Ce&nter Cancel (-100 to +100%)");
    p.check(566, "&3D Audio (HRTF/Binaural)");
    p.check(920, "Co&nvolution Reverb");
    p.edit(1054, "IR File:", kIdIrFile, EditKind::kReadOnly);
    QPushButton* choose = p.besideLast(kIdIrChoose, "...");
    choose->setAccessibleName(qtr("Select Impulse Response file"));
    connect(choose, &QPushButton::clicked, this, [this] { chooseImpulseResponse(); });
}

void OptionsDialog::buildAdvanced(Page& p) {
    p.text(1060, "Audio buffer settings (changes apply on next file load):");
    p.combo(1061, "&Buffer size:", 570);
    p.combo(1062, "&Update period:", 571);
    p.text(1063, "Lower values reduce latency but may cause audio glitches.");
    p.combo(1064, "Tempo/pitch &algorithm (changes apply on next file load):", 572);
    p.text(1065, "EQ frequencies (Hz) - changes apply on next EQ enable:");
    p.edit(1066, "Bass (20-500):", 573, EditKind::kDigits);
    p.edit(1067, "Mid (200-5k):", 574, EditKind::kDigits);
    p.edit(1068, "Treble (2k-20k):", 575, EditKind::kDigits);
    p.check(576, "&Legacy volume (faster, but affects recordings)");
    p.check(577, "Disable &batch delay (only catches one file at a time)");
    connect(p.button(kIdResetOrder, "Reset station/podcast &order to alphabetical"), &QPushButton::clicked, this,
            [this] { resetOrder(); });
}

void OptionsDialog::buildYouTube(Page& p) {
    p.edit(1071, "YouTube Data &API key (optional, enables search):", 762, EditKind::kPassword);
    p.text(1072, kApiKeyHint);
    p.text(1073, "Without API key, yt-dlp will be used for search (slower).");
}

void OptionsDialog::buildSoundTouch(Page& p) {
    p.text(1080, "SoundTouch settings (changes apply on next file load):");
    p.check(580, "&Anti-alias filter");
    p.combo(1081, "AA filter &length:", 581);
    p.check(582, "&Quick algorithm (lower quality, less CPU)");
    p.check(586, "&Prevent click (reduces artifacts)");
    p.combo(1082, "&Interpolation:", 587);
    p.edit(1083, "&Sequence (ms):", 583, EditKind::kDigits);
    p.edit(1084, "See&k window:", 584, EditKind::kDigits);
    p.edit(1085, "&Overlap:", 585, EditKind::kDigits);
    p.text(1086, "(0 = automatic for Sequence/Seek window)");
}

void OptionsDialog::buildSpeedy(Page& p) {
    p.text(1090, "Google Speedy algorithm settings:");
    p.text(1091, "Speedy uses nonlinear speedup optimized for speech.");
    p.text(1092, "It compresses vowels more than consonants for clarity.");
    p.check(610, "&Enable nonlinear speedup (recommended for speech)");
}

void OptionsDialog::buildSignalsmith(Page& p) {
    p.text(1100, "Signalsmith Stretch settings (changes apply on next file load):");
    p.combo(1101, "&Quality preset:", 615);
    p.edit(1102, "&Tonality limit (Hz, 0 = auto):", 616, EditKind::kDigits);
    p.text(1103, "Higher tonality limits preserve more harmonics during pitch shift.");
    p.text(1104, "Use 0 for automatic, or 4000-8000 for speech, 8000-16000 for music.");
}

void OptionsDialog::buildMidi(Page& p) {
    p.text(1110, "MIDI playback settings (BASSMIDI):");
    p.edit(1111, "&SoundFont (.sf2/.sf3):", kIdSoundFont, EditKind::kText);
    connect(p.besideLast(kIdSoundFontBrowse, "&Browse..."), &QPushButton::clicked, this, [this] { chooseSoundFont(); });
    p.edit(1112, "Ma&x voices (polyphony):", 622, EditKind::kDigits);
    p.text(1113, "(1-1000, default 128)");
    p.check(623, "Use s&inc interpolation (higher quality, more CPU)");
}

// ---- Form ----

void OptionsDialog::showForm(const OptionsForm& form) {
    OptionsForm f = form;
    for (const CheckField& c : kCheckFields) checks_.at(c.id)->setChecked(c.value(f));
    for (const ComboField& c : kComboFields) {
        QComboBox* box = combos_.at(c.id);
        if (box->count() == 0) {
            for (const ComboItem& item : comboItems(c.items)) box->addItem(qs(item.text), item.value);
            exposeValueOnFocus(box);
        }
        box->setCurrentIndex(comboIndex(c.items, c.value(f)));
    }
    for (const TextField& t : kTextFields) edits_.at(t.id)->setText(qs(t.value(f)));
    edits_.at(kIdIrFile)->setText(qs(fileNameOf(f.convolutionIR)));
    edits_.at(kIdIrFile)->setProperty("path", qs(f.convolutionIR));
    device_->clear();
    for (const DeviceChoice& d : f.devices) device_->addItem(qs(d.name), d.number);
    device_->setCurrentIndex(device_->findData(f.device));
    exposeValueOnFocus(device_);
    updateBitrateEnabled();
}

OptionsForm OptionsDialog::readForm() const {
    OptionsForm f = opened_;
    for (const CheckField& c : kCheckFields) c.value(f) = checks_.at(c.id)->isChecked();
    for (const ComboField& c : kComboFields) {
        const QComboBox* box = combos_.at(c.id);
        if (box->currentIndex() >= 0) c.value(f) = box->currentData().toInt();
    }
    for (const TextField& t : kTextFields) t.value(f) = u8(edits_.at(t.id)->text());
    f.convolutionIR = u8(edits_.at(kIdIrFile)->property("path").toString());
    f.device = device_->currentIndex() >= 0 ? device_->currentData().toInt() : -1;
    return f;
}

void OptionsDialog::updateBitrateEnabled() {
    const int format = combos_.at(kIdRecordingFormat)->currentData().toInt();
    combos_.at(kIdRecordingBitrate)->setEnabled(format == 1 || format == 2);
}

void OptionsDialog::layOutAllPages() {
    layout()->activate();
    const QRect area = tabs_->currentWidget()->geometry();
    for (int i = 0; i < tabs_->count(); ++i) {
        QWidget* page = tabs_->widget(i);
        page->setGeometry(area);
        page->layout()->invalidate();
        page->layout()->activate();
    }
}

void OptionsDialog::accept() {
    applyOptions(readForm(), storage::settings(), ports_);
    QDialog::accept();
}

// ---- Buttons that act at once ----

void OptionsDialog::chooseFolder(int editId, const char* titleKey) {
    QLineEdit* field = edits_.at(editId);
    const QString folder = QFileDialog::getExistingDirectory(this, qtr(titleKey), field->text());
    if (!folder.isEmpty()) field->setText(folder);
}

void OptionsDialog::chooseSoundFont() {
    QLineEdit* field = edits_.at(kIdSoundFont);
    const QString file = QFileDialog::getOpenFileName(
        this, qtr("Select SoundFont file"), field->text(),
        QStringLiteral("SoundFont Files (*.sf2 *.sf3 *.sfz);;All Files (*)"));
    if (!file.isEmpty()) field->setText(file);
}

void OptionsDialog::chooseImpulseResponse() {
    QLineEdit* field = edits_.at(kIdIrFile);
    const QString file = QFileDialog::getOpenFileName(this, qtr("Select Impulse Response file"),
                                                      field->property("path").toString(),
                                                      QStringLiteral("IR Files (*.wav *.flac *.ogg *.mp3)"));
    if (file.isEmpty()) return;
    // Taken at once, and kept when the dialog is cancelled.
    storage::settings().dspEffects.convolutionIR = u8(file);
    field->setProperty("path", file);
    field->setText(qs(fileNameOf(u8(file))));
    opened_.convolutionIR = u8(file);
    ports_.loadImpulseResponse(u8(file));
}

void OptionsDialog::resetOrder() {
    ports_.resetStoredOrder();
    speech::speak(i18n::tr("Order reset to alphabetical"), true);
}

// ---- Global Hotkeys ----

void OptionsDialog::fillHotkeys(int caret) {
    const hotkeys::HotkeySet& set = hotkeys::hotkeySet();
    checks_.at(kIdHotkeysEnabled)->setChecked(set.enabled);
    QStringList lines;
    for (const hotkeys::HotkeyBinding& b : set.bindings)
        lines << qs(ports_.hotkeyText(b.modifiers, b.virtualKey) + " - " + hotkeys::actionTable()[b.action].name);
    dialogkit::showRows(hotkeyList_, lines, caret);
}

void OptionsDialog::addHotkey() {
    hotkeys::HotkeyBinding binding;
    if (!askHotkey(this, binding, false, ports_)) return;
    hotkeys::HotkeySet& set = hotkeys::hotkeySet();
    const hotkeys::HotkeyBinding& added = hotkeys::addBinding(set, binding.modifiers, binding.virtualKey, binding.action);
    if (set.enabled) ports_.registerHotkey(added);
    ports_.saveHotkeys();
    fillHotkeys(static_cast<int>(set.bindings.size()) - 1);
}

void OptionsDialog::editHotkey() {
    const int row = hotkeyList_->currentRow();
    hotkeys::HotkeySet& set = hotkeys::hotkeySet();
    if (row < 0 || row >= static_cast<int>(set.bindings.size())) return;
    hotkeys::HotkeyBinding binding = set.bindings[row];
    if (!askHotkey(this, binding, true, ports_)) return;
    ports_.unregisterHotkey(binding.id);
    set.bindings[row] = binding;
    if (set.enabled) ports_.registerHotkey(binding);
    ports_.saveHotkeys();
    fillHotkeys(row);
}

void OptionsDialog::removeHotkey() {
    const int row = hotkeyList_->currentRow();
    hotkeys::HotkeySet& set = hotkeys::hotkeySet();
    if (row < 0 || row >= static_cast<int>(set.bindings.size())) return;
    ports_.unregisterHotkey(set.bindings[row].id);
    set.bindings.erase(set.bindings.begin() + row);
    ports_.saveHotkeys();
    fillHotkeys(std::min(row, static_cast<int>(set.bindings.size()) - 1));
}

void OptionsDialog::hotkeysEnabledClicked() {
    hotkeys::HotkeySet& set = hotkeys::hotkeySet();
    const bool on = checks_.at(kIdHotkeysEnabled)->isChecked();
    if (on == set.enabled) return;
    set.enabled = on;
    if (on) ports_.registerHotkeys();
    else ports_.unregisterHotkeys();
    ports_.saveHotkeys();
}

std::unique_ptr<OptionsDialog> buildOptionsDialog(QWidget* owner, OptionsPorts& ports) {
    return std::make_unique<OptionsDialog>(owner, ports);
}

void showOptionsDialog(QWidget* owner, OptionsPorts& ports) {
    OptionsDialog dialog(owner, ports);
    dialog.exec();
}

}  // namespace options
