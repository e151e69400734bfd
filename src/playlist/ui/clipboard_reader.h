// The media on the system clipboard: copied files (text/uri-list) first, else plain text.
#pragma once

#include "playlist/playlist.h"

namespace playlist {

Items mediaFromClipboard();

}  // namespace playlist
