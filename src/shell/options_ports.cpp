/*
 * Implements the Options dialog's ports for the running program by forwarding each call to the
 * module that owns the effect: the audio layer, the engine and player, effects, file types,
 * localization, the database and the global hotkeys. One function-local instance serves every
 * caller, and the Options command opens the dialog with that instance over the main window. Apart
 * from the device check and the notice's owner window, each port adds no logic of its own.
 */
#include "shell/options_ports.h"

#include "audio/audio.h"
#include "dialogkit/boxes.h"
#include "dialogkit/qt_translation.h"
#include "dialogkit/text.h"
#include "effects/convolution.h"
#include "effects/dsp_chain.h"
#include "engine/audio_engine.h"
#include "engine/playback_engine.h"
#include "engine/transport.h"
#include "platform/desktop/global_keys.h"
#include "platform/file_types.h"
#include "platform/localization.h"
#include "player/queue_player.h"
#include "shell/app_wiring.h"
#include "shell/main_window.h"
#include "shell/options/options_dialog.h"
#include "shell/status_refresh.h"
#include "storage/database.h"
#include "storage/settings.h"

#include <QApplication>

namespace shell {
namespace {

class ShellOptionsPorts final : public options::OptionsPorts {
public:
    // Device numbers are probed upward from 1 until getDeviceInfo fails. A disabled device is
    // skipped but still uses up its number, so the numbers match the audio layer's: with 1
    // enabled, 2 disabled and 3 enabled, the list is {1, 3}.
    std::vector<options::DeviceChoice> outputDevices() override {
        std::vector<options::DeviceChoice> out;
        audio::DeviceInfo info;
        for (int n = 1; audio::getDeviceInfo(n, info); ++n)
            if (info.flags & audio::kDeviceEnabled) out.push_back({n, info.name, (info.flags & audio::kDeviceDefault) != 0});
        return out;
    }
    int currentDevice() override { return engine::engine().deviceNumber; }
    bool switchOutputDevice(int number, const std::string& name) override {
        // The list was read when the dialog opened: a device unplugged since then is not
        // tried, so the output is never torn down for it.
        if (engine::deviceName(number) != name) return false;
        return player::switchOutputDevice(number);
    }

    void refreshWindowTitle() override { shell::refreshWindowTitle(); }
    // The volume is read from the settings record, while setting it goes to the engine.
    float volume() override { return storage::settings().playback.volume; }
    void setVolume(float volume) override { engine::setVolume(volume); }
    void setLegacyVolume(bool on) override { effects::setLegacyVolume(on); }

    void registerFileTypes() override { filetypes::applyFileTypeSetting(true); }
    void unregisterFileTypes() override { filetypes::applyFileTypeSetting(false); }

    void setReverbAlgorithm(int algorithm) override { effects::setReverbAlgorithm(algorithm); }
    void setDspEffectEnabled(int group, bool on) override { effects::setEffectEnabled(group, on); }
    bool loadImpulseResponse(const std::string& path) override { return effects::loadImpulseResponse(path); }

    void setAudioBuffer(int bufferMs, int updatePeriodMs) override {
        // Both values go to the audio layer's config, buffer length first, then the update period.
        audio::setConfig(audio::Config::kBufferMs, bufferMs);
        audio::setConfig(audio::Config::kUpdatePeriodMs, updatePeriodMs);
    }

    // The order matters: the language is set first so that the Qt translation and the menu texts
    // that follow pick up the new strings. Without a main window, only the language and the Qt
    // translation change.
    void changeLanguage(const std::string& code) override {
        i18n::setLanguage(code);
        dialogkit::applyQtTranslation();
        if (MainWindow* w = mainWindow()) w->translateMenus();
    }
    void showRestartNotice() override {
        // The box is owned by the active modal widget when there is one, such as the open Options
        // dialog, so it appears over it; otherwise the main window owns it.
        QWidget* owner = QApplication::activeModalWidget();
        dialogkit::showMessage(owner ? owner : mainWindow(), QMessageBox::Information, "Vireon",
                               dialogkit::qtr("Language change will fully apply after restart."));
    }

    // Both the favorites order and the subscriptions order are reset, favorites first.
    void resetStoredOrder() override {
        db::ResetFavoriteOrder();
        db::ResetSubscriptionOrder();
    }

    void registerHotkey(const hotkeys::HotkeyBinding& binding) override { hotkeys::registerHotkey(binding); }
    void unregisterHotkey(int id) override { hotkeys::unregisterHotkey(id); }
    void registerHotkeys() override { hotkeys::registerHotkeys(); }
    void unregisterHotkeys() override { hotkeys::unregisterHotkeys(); }
    bool saveHotkeys() override { return hotkeys::saveHotkeys(); }
    std::string hotkeyText(std::uint32_t modifiers, std::uint32_t virtualKey) override {
        return hotkeys::displayText(modifiers, virtualKey);
    }
    std::vector<std::uint32_t> keysymsOnKey(std::uint32_t nativeScanCode) override {
        return hotkeys::keysymsOnKey(nativeScanCode);
    }

    // Returns whatever saveSettingsOrSay reports.
    bool saveSettings() override { return saveSettingsOrSay(); }
};

}  // namespace

// Built on the first call and kept for the life of the program, so every caller shares this one
// object.
options::OptionsPorts& optionsPorts() {
    static ShellOptionsPorts ports;
    return ports;
}

void optionsCommand() { options::showOptionsDialog(mainWindow(), optionsPorts()); }

}  // namespace shell
