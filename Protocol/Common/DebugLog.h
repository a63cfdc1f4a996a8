#pragma once
// Diagnostic lines of the core: transfer progress, MD5 digests of device
// files, a refused TCP connect, a file that could not be written. They are
// for developers, never for the operator's terminal: a line goes to the sink
// the program installed (the user interface routes them to a logging
// category that is silent unless turned on), and nowhere without one.

#include <string>

// Receives one line without its line end. May be called from the worker
// thread; a sink must be safe to call from any thread.
using DebugSink = void (*)(const std::string &line);

// Installs sink (null: lines are dropped). Set it once at start-up, before
// any device operation runs.
void SetDebugSink(DebugSink sink);

// Hands line to the installed sink, if any.
void DebugLine(const std::string &line);
