// Connecting the layers below the shell to it: the UI bridge, the engine's hooks and the
// database, installed once at window creation.
#pragma once

namespace shell {

void installUiHooks();
void openDatabase();
void closeDatabase();

}  // namespace shell
