// Playlist files: M3U/M3U8 and PLS readers, the M3U writer, and the rule that turns one
// written entry into queue entries.
//
// Entry rule, for an entry E read from a playlist whose folder is `base` (the playlist path up
// to and including its last '/', empty when it has none):
//  - "http://", "https://" or "ftp://" (any case): taken unchanged;
//  - "/..." (an absolute path here) or "X:..." (a drive path written on Windows): unchanged;
//  - anything else is relative: base + E, with '\' read as a separator (Windows playlists);
//  - a result naming an existing folder is replaced by that folder's audio files (scanFolder);
//    any other result is kept whether or not it exists.
// Text that is not valid UTF-8 is read as Windows-1252, line by line; a line that names an
// existing file as raw bytes (a non-UTF-8 file name on this machine) is kept as those bytes.
#pragma once

#include <functional>
#include <istream>
#include <string>
#include <string_view>

#include "playlist/playlist.h"

namespace playlist {

// Lines longer than this are not entries (no path or URL is that long) and are skipped whole.
constexpr std::size_t kMaxEntryBytes = 32767;
// PLS files are read up to "File1000".
constexpr int kMaxPlsEntries = 1000;
// A playlist file larger than this is not read at all (a PLS stream is read up to it).
constexpr std::size_t kMaxPlaylistBytes = std::size_t(32) << 20;

// The folder part of `path` including its last '/', or "".
std::string baseFolder(const std::string& path);

// The entry rule without the folder expansion: pure text work, no file system access.
std::string resolveEntry(std::string_view entry, const std::string& base);

// The entries of a playlist as written (trimmed, comments and empty lines left out, but not yet
// decoded or resolved), in order.
using EntryVisitor = std::function<void(std::string_view entry)>;
void forEachM3uEntry(std::istream& in, const EntryVisitor& visit);
void forEachPlsEntry(std::istream& in, const EntryVisitor& visit);

// The readers over a byte stream; `base` as above. Neither throws or stops on bad bytes.
Items readM3u(std::istream& in, const std::string& base);
Items readPls(std::istream& in, const std::string& base);

// Reads the playlist at `path`: ".pls" (any case) with the PLS reader, any other extension
// with the M3U reader; no extension or an unreadable file gives an empty list, and so does
// anything but a regular file (a FIFO, a terminal, a device) and a file larger than
// kMaxPlaylistBytes (both logged). The readers stop adding entries at kMaxQueueItems.
Items loadPlaylistFile(const std::string& path);

// Writes `items` as M3U: a UTF-8 byte-order mark, "#EXTM3U", then one location per line (titles
// and source data are not written), CR LF line ends; an entry holding a line break is left out (logged). Returns false when the file
// cannot be created or written.
bool savePlaylistM3u(const std::string& path, const Items& items);

}  // namespace playlist
