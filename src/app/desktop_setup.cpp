/*
 * Runs the steps of the desktop set-up and turns their outcomes into printed lines and an exit
 * status. installDesktop walks the list from setupSteps() forwards, uninstallDesktop walks it
 * backwards. Both gather every outcome before report() prints, so a step that is refused or fails
 * does not keep the later ones from running.
 */
#include "app/desktop_setup.h"

#include "app/console_text.h"
#include "app/menu_entry.h"
#include "app/shell_extension.h"

#include <QStringList>

#include <algorithm>
#include <cstdio>

namespace palquin::app {

namespace {

// Prints what each step said, then what remains; the exit status.
int report(const QList<StepOutcome>& outcomes)
{
    // Once 1 it stays 1: a later step that succeeds does not hide an earlier failure.
    int status = 0;
    QStringList remains;
    for (const StepOutcome& outcome : outcomes) {
        const bool fine =
            outcome.kind == StepOutcome::Done || outcome.kind == StepOutcome::Unchanged;
        printLine(fine ? stdout : stderr, outcome.said);
        if (!fine)
            status = 1;
        // Collected whatever the kind, and printed only after all the steps have had their say.
        if (!outcome.remains.isEmpty())
            remains << outcome.remains;
    }
    if (remains.isEmpty()) {
        printLine(
            stdout,
            inUserLanguage("Nothing else remains to be done.", "ほかにすることはありません。"));
    } else {
        printLine(stdout, inUserLanguage("Still to do:", "残っている作業："));
        for (const QString& step : remains)
            printLine(stdout, QStringLiteral("  ") + step);
    }
    return status;
}

}  // namespace

QList<SetupStep> setupSteps()
{
    // Each row pairs a step's install with the uninstall that undoes it; a new step goes where its
    // making should come, and removal follows from that.
    return {
        {installMenuEntry, uninstallMenuEntry},
        {installShellExtension, uninstallShellExtension},
    };
}

int installDesktop(const SetupPlace& place)
{
    QList<StepOutcome> outcomes;
    for (const SetupStep& step : setupSteps())
        outcomes << step.install(place);
    return report(outcomes);
}

int uninstallDesktop(const SetupPlace& place)
{
    QList<SetupStep> steps = setupSteps();
    std::reverse(steps.begin(), steps.end());
    QList<StepOutcome> outcomes;
    for (const SetupStep& step : steps)
        outcomes << step.uninstall(place);
    const int status = report(outcomes);
    printLine(stdout,
              inUserLanguage("The program's folder and its date.ini are left as they are.",
                             "プログラムのフォルダーと date.ini はそのままです。"));
    return status;
}

}  // namespace palquin::app
