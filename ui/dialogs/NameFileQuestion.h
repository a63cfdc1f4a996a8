#pragma once
// Names go to the processor in one file, which a write replaces whole. A file
// the processor holds that is no name list at all is the processor's to keep
// until the operator says otherwise.

class JxKYRController;
class QWidget;

// True when names may be written to the processor now: its name file is no
// obstacle (it read, or there is none), or the operator, asked through the
// choice service, agreed to replace it - the controller then carries the
// agreement (ReplaceNameFile). Ask on the GUI thread before the operation
// starts.
bool MayWriteNames(QWidget *parent, JxKYRController *controller);
