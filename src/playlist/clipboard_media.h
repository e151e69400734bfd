// Media found in clipboard content. File managers put copied files on the clipboard as a
// "text/uri-list" (file:// URIs); other programs put plain text (paths or URLs, one a line).
// The shell reads the clipboard and hands its content to these functions.
#pragma once

#include <string_view>

#include "playlist/playlist.h"

namespace playlist {

// Copied files: each file:// URI (percent-decoded; host empty or "localhost") that exists is
// taken: a folder is scanned for audio files, a file is kept when it is audio or video, other
// files (playlists included) and other URI schemes are skipped.
Items mediaFromUriList(std::string_view uriList);

// Plain text: one entry a line (blanks and tabs trimmed). "http://", "https://", "mms://"
// and "rtsp://" lines are kept as they are; other lines must name an existing folder (scanned
// for audio files) or audio file.
Items mediaFromText(std::string_view text);

// The file-manager form first, the text form only when that gave nothing.
Items mediaFromClipboardContent(std::string_view uriList, std::string_view text);

// "%41" -> "A"; a malformed escape is kept as it stands.
std::string percentDecode(std::string_view text);

}  // namespace playlist
