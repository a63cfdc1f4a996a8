#pragma once
// Rules that keep a parameter set consistent with the model: the default set
// from a capability record, clamping to the capabilities, output splitting,
// output edit rules, window level normalisation, lookups between sources,
// crops and windows, and the deep assignments. They are members of the
// records (declared in JxKYRParameter.h); this header adds the value records
// they take and the one free helper other code may want.

#include "JxCore/Records/JxKYRParameter.h"
#include "JxCore/Records/JxKYRRanges.h"

#include <cstdint>

// Part `index` of a length split into `parts` pieces on a grid of `unit`
// pixels: every piece but the last is a multiple of the unit, the first takes
// the rounded remainder and the last whatever is left. A unit of 0 acts as 1,
// and no piece reaches beyond the length (a unit larger than the length gives
// the first piece the whole length and the others nothing).
void SplitLength(uint16_t length, uint16_t parts, uint16_t unit, uint16_t index, uint16_t &start, uint16_t &size);
