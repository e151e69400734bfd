// The effect presets menu (key P): load, delete, or save the current effects under a name.
#pragma once

namespace shell {

void showPresetsMenu();
// Commands 7000-7099 (load), 7100-7199 (delete) and 7200 (save as new).
void loadPresetCommand(int index);
void deletePresetCommand(int index);
void savePresetCommand();

}  // namespace shell
