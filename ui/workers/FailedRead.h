#pragma once
// What the windows do after a connect, or a read of every parameter, that did
// not end: the processor counts as not connected, and nothing of the read
// that did not end reaches its controller file.

#include <QString>

class JxKYRController;
class JxKYRProject;

// Before a connect: the progress record starts over, so that after a failure
// it names the step of the read that failed (or none, when the connect
// failed before its read).
void BeginConnectProgress(JxKYRProject *project);

// The controller file of controller stays as it is on disk until the
// controller changes again (a read that ends, an edit): the records now hold
// a read that did not end. Nothing for a controller without a file yet.
void KeepControllerFile(JxKYRProject *project, JxKYRController *controller);

// After a connect that failed: the project's current controller not
// connected (the connect may have found the processor before its read
// failed) and its file kept. Returns the text that names the step of the
// read that failed first; empty when the connect failed before its read (no
// answer, a model the program does not know).
QString SettleFailedConnect(JxKYRProject *project);
