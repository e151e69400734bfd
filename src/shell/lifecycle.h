// The life of the main window: start-up, the creation and destruction sequences, and the
// files that later launches hand over while the program runs.
#pragma once

#include "playlist/queue_entry.h"

#include <memory>
#include <string>
#include <vector>

namespace shell {

class MainWindow;

// The program's entry point; returns the exit code.
int runApplication(int argc, char** argv);

// Loads the settings, queues `args`, creates and shows the main window and plays or restores
// the queue. Null when the window could not be created (the user has been told). Used by
// runApplication and by tests that drive a real window.
std::unique_ptr<MainWindow> startMainWindow(const std::vector<std::string>& args);

// Hand-off from a later launch (kind 1 or 2 = a path, 3 = come forward).
void onHandoff(int kind, const std::string& path);
// Timer 401: plays the batch of handed-over paths.
void flushPendingOpen();
// Shows the window (also out of the tray), brings it forward and restores it when minimized.
void restoreMainWindow();

// The destruction sequence: saves and shuts everything down. Runs once, whichever way the
// program ends: the window closing (File > Exit, Alt+F4, the tray, a signal), or exit() called
// by a library while the window is up (Qt does so when the X display is lost; the display is
// then left alone).
void onMainWindowDestroy();

// A signal asked the program to close: waits and modal windows are ended, message boxes are
// no longer shown, and the window closes (so the destruction sequence runs) once the code they
// interrupted has returned to the main loop; during start-up, as soon as start-up has ended.
void requestExit();
bool exitRequested();

// Ends what holds the UI thread in a nested event loop (a wait for work, a modal dialog or
// message box, a popup menu). True once none is left, so the window may close from the main
// loop without the code under a nested loop resuming on a program that has shut down.
bool unwindNestedLoops();

// Arguments that name existing paths, in order, relative ones made absolute; a playlist file
// contributes its entries. Arguments that name nothing go to `missing` when given.
playlist::Items expandArguments(const std::vector<std::string>& args, std::vector<std::string>* missing = nullptr);

}  // namespace shell
