#pragma once
// What the core harnesses do with a controller whose records came from
// outside (a processor's answers, a controller file, a register image):
// everything the program does with them short of sending them.

class JxKYRController;

namespace fuzz {

// Checks the bounds the records promise (a parameter set and a model record,
// at most 64 user modes, 16 outputs, 16 windows and 64 crops), then decodes
// every user mode's stored image, asks the record-only queries about every
// source and window, opens the layout editor on the current mode and lets
// it arrange the windows, and for the fourth family writes the current mode
// into a parameter block. Aborts (a finding) when a promise does not hold.
void useControllerRecords(JxKYRController &controller);

} // namespace fuzz
