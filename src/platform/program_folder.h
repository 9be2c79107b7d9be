#pragma once
// The program's folder: date.ini lives there, and one copy runs per folder.

#include "platform/sole_copy.h"

#include <QString>

namespace palquin::platform {

class ProgramFolder {
public:
    virtual ~ProgramFolder() = default;

    // The folder, without a trailing separator.
    virtual QString path() const = 0;
    // Claims the right to run for the folder. The claim ends with the
    // process, however it ends.
    virtual SoleCopyClaim claimSoleCopy() = 0;
};

// The folder of the running executable.
class ExecutableFolder final : public ProgramFolder {
public:
    QString path() const override;
    SoleCopyClaim claimSoleCopy() override;
};

}  // namespace palquin::platform
