// The Help menu's YouTube commands: Test YouTube playback (118) and Clear YouTube cache (119).
#pragma once

class QWidget;

namespace youtube {

void testYouTubeCommand(QWidget* owner);
void clearYouTubeCacheCommand(QWidget* owner);

}  // namespace youtube
