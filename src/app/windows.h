#pragma once
// Opening the program's windows, and the hand-over between the main window
// and the settings window: they are never open together.

namespace palquin::mainwindow {
class mainform;
}

namespace palquin::app {

// Wires "設定" of the main window and the close of the settings window to
// each other.
void installWindowSwitch();

// A main window, loaded and shown; nullptr when another copy is running
// (the window has then told the user and closed itself).
mainwindow::mainform* openMainWindow();

void openSettingsWindow();

}  // namespace palquin::app
