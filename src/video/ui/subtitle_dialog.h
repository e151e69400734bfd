// The file dialog of Load Subtitle File.
#pragma once

#include <string>

class QWidget;

namespace video {

// The chosen subtitle file, "" when the dialog was cancelled.
std::string chooseSubtitleFile(QWidget* owner);

}  // namespace video
