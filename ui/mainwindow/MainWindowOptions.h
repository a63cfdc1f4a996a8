#pragma once
// How the main window starts. The defaults are what the program does; tests
// pass their own application folder and leave the processor alone.

#include <QString>

class ProgramFolder;

struct MainWindowOptions
{
    // Folder of the default project ("<appDir>/project/default.jxvppr");
    // empty: g_strAppDir.
    QString appDir;
    // Connect to the project's current processor while constructing.
    bool connectAtStart = true;
    // Save the project (at the close, when the connection dialog closes).
    // Off for a program that runs unguarded on a folder it could not lock:
    // it writes nothing into the folder, as the box at its start said.
    bool saveProject = true;
    // The program's claim on its folder, asked before every save
    // (ProgramFolder::ownFolderNow): an owner whether its lock is still its
    // own, an unguarded program whether it can lock the folder now; null,
    // saveProject alone decides.
    ProgramFolder *folder = nullptr;
};
