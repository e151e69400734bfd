/*
 * Both filter lists are static vectors built on first call and returned by reference. Their labels
 * and patterns view string literals, so they stay valid for the whole run.
 */
#include "playlist/open_filters.h"

#include <algorithm>

namespace playlist {

const std::vector<FileFilter>& openFileFilters() {
    static const std::vector<FileFilter> filters = {
        {"All Supported",
         "*.mp3;*.mp2;*.mp1;*.wav;*.ogg;*.oga;*.flac;*.m4a;*.m4b;*.m4r;*.mp4;*.wma;*.wmv;*.aac;"
         "*.opus;*.aiff;*.aif;*.ape;*.wv;*.alac;*.mid;*.midi;*.rmi;*.kar;*.dff;*.dsf;*.cda;"
         "*.mod;*.s3m;*.xm;*.it;*.mtm;*.umx;*.mkv;*.avi;*.mov;*.webm;*.flv;*.ts;*.m2ts;*.vob;"
         "*.ogv;*.3gp;*.mpg;*.mpeg;*.m4v;*.divx;*.rmvb;*.m3u;*.m3u8;*.pls"},
        {"Audio Files",
         "*.mp3;*.mp2;*.mp1;*.wav;*.ogg;*.oga;*.flac;*.m4a;*.m4b;*.m4r;*.mp4;*.wma;*.aac;"
         "*.opus;*.aiff;*.aif;*.ape;*.wv;*.alac;*.mid;*.midi;*.rmi;*.kar;*.dff;*.dsf;*.cda;"
         "*.mod;*.s3m;*.xm;*.it;*.mtm;*.umx"},
        {"Video Files",
         "*.mp4;*.mkv;*.avi;*.mov;*.webm;*.wmv;*.flv;*.ts;*.m2ts;*.vob;*.ogv;*.3gp;*.mpg;"
         "*.mpeg;*.m4v;*.divx;*.rmvb"},
        {"Playlists", "*.m3u;*.m3u8;*.pls"},
        {"All Files (*.*)", "*.*"},
    };
    return filters;
}

const std::vector<FileFilter>& savePlaylistFilters() {
    static const std::vector<FileFilter> filters = {
        {"M3U Playlist (*.m3u)", "*.m3u"},
        {"M3U8 Playlist (*.m3u8)", "*.m3u8"},
        {"All Files (*.*)", "*.*"},
    };
    return filters;
}

std::string qtNameFilter(const FileFilter& filter) {
    const std::string label(filter.label);
    std::string patterns(filter.patterns);
    // Tested on the semicolon form: "All Files (*.*)" ends with "(*.*)" and is returned unchanged.
    // Otherwise {"Playlists", "*.m3u;*.m3u8;*.pls"} becomes "Playlists (*.m3u *.m3u8 *.pls)".
    if (label.ends_with("(" + patterns + ")")) return label;
    std::replace(patterns.begin(), patterns.end(), ';', ' ');
    return label + " (" + patterns + ")";
}

}  // namespace playlist
