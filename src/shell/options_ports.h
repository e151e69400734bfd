// The Options dialog's ports onto the running player (Ctrl+, and the layout audit use them).
#pragma once

#include "shell/options/options_ports.h"

class QWidget;

namespace shell {

// The ports of the running program. UI thread only.
options::OptionsPorts& optionsPorts();

// Command 103: the modal Options dialog over the main window.
void optionsCommand();

}  // namespace shell
