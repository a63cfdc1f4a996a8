#pragma once
// What the main window asks of the program's claim on its folder
// (ui/program/ProgramInstance.h) before every save: an owner checks that its
// lock file is still the one it holds (a backup put back over the folder
// may have replaced it, and another program taken the folder since); a
// program that runs unguarded, on a folder it could not lock at its start
// or lost while it ran, tries once more, and otherwise says at the close
// what it leaves unsaved and why.

#include <QString>

class ProgramFolder
{
public:
    // True when this program may write the folder now: it holds the
    // folder's lock (still, or again, or at last).
    virtual bool ownFolderNow() = 0;
    // The box that says another program took the folder while this one ran
    // (or that it could no longer be locked), once: empty where there is
    // none or it was said already.
    virtual QString takeFolderTakenNotice() = 0;
    // The folder that could not be locked; empty when it was.
    virtual QString unguardedFolder() const = 0;
    // Why it could not be locked, as the close's text says it.
    virtual QString unguardedWhy() const = 0;

protected:
    ~ProgramFolder() = default;
};
