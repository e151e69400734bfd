// Connecting the layers below the shell to it: the UI bridge, the engine's hooks and the
// database, installed once at window creation.
#pragma once

namespace shell {

void installUiHooks();
// Opens the database; false when it cannot be used (the reason is logged, the file untouched).
bool openDatabase();
// A database that cannot be opened costs bookmarks, positions and history, not playback: the
// user is told once, spoken and shown.
void reportDatabaseUnavailable();
void closeDatabase();
// A settings file that exists but could not be read at start is never written in the session
// (storage keeps it so): the user is told once, spoken and shown.
void reportSettingsUnusable();
// Saves the settings; a save that fails while the program runs is said once per session (the
// reason is in the log).
bool saveSettingsOrSay();

}  // namespace shell
