#pragma once
// What a process holding a program folder is, as the system shows it: for a
// start that finds the folder held, whether that process may be this
// program (one to ask to come to the front, and to wait for while it is
// starting), what it is where it is not (its command, as `ps -o args`
// shows it), and whether it started moments before this start.

#include <QString>

// Which program a process runs.
enum class HolderProgram {
    This,      // this program: the same program file, or one of the same name (updated on disk while it runs)
    Other,     // another program
    Unknown,   // nothing of it can be read: it may be this program
};

// What process pid runs: its program file where this user may read it;
// where that is kept from this user (another user's process, one that is
// not dumpable), its command's program name (the first word of its command
// line, which every user may read).
HolderProgram ProgramOfProcess(qint64 pid);

// The command process pid runs, as `ps -o args` shows it: its arguments
// with spaces between them (a process without any, "[<name>]"); every
// control, format or line-separating character shown as "?", so that what
// a process put in its arguments cannot break or disguise the box's lines,
// and cut after kCommandShownChars characters with "…". Empty when it
// cannot be read.
constexpr int kCommandShownChars = 160;
QString CommandOfProcess(qint64 pid);

// Whether process pid started at most ms before this process did (or
// after it), by the start times /proc gives both; true where either cannot
// be read.
bool StartedAroundThisStart(qint64 pid, qint64 ms);
