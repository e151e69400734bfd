// Keeping the status bar and the window caption current with what plays.
#pragma once

#include <functional>
#include <string>

namespace shell {

void refreshStatusBar();
void refreshWindowTitle();

// The title of the current item as the tag reader gives it, and whether the reader reports
// that there is none. Installed by the tag reader; without it the caption shows file names.
struct TitleReading {
    std::string text;
    bool missing = true;
};
void setTitleReader(std::function<TitleReading()> reader);

}  // namespace shell
