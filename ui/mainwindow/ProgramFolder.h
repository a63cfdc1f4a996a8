#pragma once
// What the main window asks of the program's claim on its folder
// (ui/program/ProgramInstance.h) before a save: a program that runs
// unguarded, on a folder it could not lock at its start, tries once more,
// and otherwise says at the close what it leaves unsaved and why.

#include <QString>

class ProgramFolder
{
public:
    // True when this program may write the folder now: it holds the
    // folder's lock (or did all along).
    virtual bool ownFolderNow() = 0;
    // The folder that could not be locked; empty when it was.
    virtual QString unguardedFolder() const = 0;
    // Why it could not be locked, as the close's text says it.
    virtual QString unguardedWhy() const = 0;

protected:
    ~ProgramFolder() = default;
};
