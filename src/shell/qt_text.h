// Conversions at the boundary between the Qt shell (QString) and the code below it (UTF-8):
// the dialog kit's, used unqualified in the shell.
#pragma once

#include "dialogkit/text.h"

namespace shell {

using dialogkit::qs;
using dialogkit::qtr;
using dialogkit::u8;

}  // namespace shell
