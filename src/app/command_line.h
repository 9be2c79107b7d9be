#pragma once
// The program's command line, answered before anything else: --help,
// --version, the desktop set-up, and a refusal of what it does not know.
// Nothing here opens a window or connects to a display.

#include <optional>

namespace palquin::app {

// The exit status when the command line asked for something other than a
// start (the program then ends at once); nullopt to start as usual.
std::optional<int> answerCommandLine(int argc, char* argv[]);

}  // namespace palquin::app
