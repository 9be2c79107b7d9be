#pragma once
// The desktop set-up of one copy of the program for the user who runs it:
// what --install-desktop makes and --uninstall-desktop takes away again.
//
// The set-up is a list of steps, each making one thing in the user's own
// folders. A step makes only what it can tell apart afterwards as its own,
// removes only that, and leaves alone whatever else it finds in its place;
// none touches the program's folder or its date.ini. Running a step again
// changes nothing that is already as it should be.

#include <QList>
#include <QString>

namespace palquin::app {

// Where the set-up happens.
struct SetupPlace {
    QString program;  // this copy's executable: absolute, links resolved
    QString dataHome;  // the user's data folder ($XDG_DATA_HOME, ~/.local/share)
};

// What one step did, in the user's language.
struct StepOutcome {
    enum Kind {
        Done,  // it made or removed its thing
        Unchanged,  // it was as it should be already, or there was nothing of its own to remove
        Refused,  // something not its own is in the way: left as it is
        Failed,  // the system refused (the reason is in `said`)
    };
    Kind kind = Failed;
    QString said;  // what it did or found, one sentence
    QString remains;  // what the user still has to do for it; empty for nothing
};

struct SetupStep {
    StepOutcome (*install)(const SetupPlace& place);
    StepOutcome (*uninstall)(const SetupPlace& place);
};

// The steps in the order they are made (and removed in reverse): the menu
// entry, which KDE Plasma's KWin needs before it lets the program see other
// windows and type; the GNOME Shell extension, through which it does both
// on GNOME.
QList<SetupStep> setupSteps();

// Makes (or removes) every step, printing what each did and then what
// remains to be done. 0 when each step ended Done or Unchanged, else 1.
int installDesktop(const SetupPlace& place);
int uninstallDesktop(const SetupPlace& place);

}  // namespace palquin::app
