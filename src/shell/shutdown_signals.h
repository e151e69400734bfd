// SIGTERM, SIGINT and SIGHUP (logout) close the main window the way File > Exit does, so the
// queue, the position and the settings are saved.
#pragma once

class QWidget;

namespace shell {

void installShutdownSignals(QWidget& window);

}  // namespace shell
