#pragma once
// The windows' one road to the system: each service behind a small
// interface of its own, reached through the calls below. The program puts
// in the session's (platform/desktop.h), a test its fakes (platform/fake/).
// The data file goes through data/ini.h, which uses the profile-file engine
// of profile/profile.h.

#include "platform/browser.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/program_folder.h"
#include "platform/window_system.h"

namespace palquin::platform {

class KeyStore;

// The services of this process; each the program's or a test's.
struct Services {
    WindowSystem* windows = nullptr;
    Clipboard* clipboard = nullptr;
    Clock* clock = nullptr;
    Browser* browser = nullptr;
    ProgramFolder* programFolder = nullptr;
    KeyStore* keyStore = nullptr;  // the per-user key that protects a stored Pass
};

// Puts in the services (a copy of the struct; the services themselves stay
// the caller's); nullptr takes them out.
void setCurrent(const Services* services);

WindowSystem& windows();
Clipboard& clipboard();
Clock& clock();
Browser& browser();
ProgramFolder& programFolder();
KeyStore& keyStore();

}  // namespace palquin::platform
