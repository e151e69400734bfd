// Turning a file path or an http(s) URL into the playing stream, and the
// events that come back from it: end of stream, stream title changes, download complete.
#pragma once

#include <string>

namespace engine {

// How an attempt to open ended. A cancelled one (Escape while connecting) is no failure: it
// ends the whole attempt to play, nothing else is tried.
enum class OpenResult { kOpened, kFailed, kCancelled };

// Opens a path or URL as what plays now. A file that fails shows its reason unless
// `quietFailures` (a caller that goes on to another item says nothing).
OpenResult openMedia(const std::string& pathOrUrl, bool quietFailures);
OpenResult openUrl(std::string url, bool quiet);
// Stops and frees everything of the current item.
void releaseCurrentStream();

// Message handlers, on the UI thread.
void onStreamEnded();      // posts command 204, loading the next item paused when AutoAdvance
                           // and repeat are both off
void onStreamMetadata();   // message 1027
void onDownloadDone();     // the whole of a non-live URL has arrived

// Files that go to the video player instead of the audio chain.
bool isVideoPlayerExtension(const std::string& path);

// The user-visible failure texts (already translated), built from the audio layer's error
// code.
std::string fileErrorReason(int code);
std::string urlErrorReason(int code);
std::string cannotPlayFileText(const std::string& path, int code);
std::string cannotPlayUrlText(const std::string& url, int code);

}  // namespace engine
