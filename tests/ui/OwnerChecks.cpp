// Linked into every user-interface test: the owner checks are on. A window
// that reads a controller's records while a worker runs an operation on
// them ends the test program at once, naming the entry point that read
// (RecordOwnership.h), so an ordinary test fails where the rule breaks.
#include "ui/workers/RecordOwnership.h"

namespace {

const bool g_ownerChecksOn = [] {
    RecordOwnership::setChecked(true);
    return true;
}();

} // namespace
