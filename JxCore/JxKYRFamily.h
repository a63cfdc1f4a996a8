#pragma once
// Controllers of the protocol families, chosen by family code: the catalogue's
// KYR_Protocol and the controller file's Protocol name the class.

#include "JxCore/JxKYRController.h"

#include <boost/property_tree/ptree.hpp>

#include <cstdint>
#include <memory>

// True for a code that names a family class: 2, 3 or 4.
bool IsKYRFamily(int family);

// Whether a controller is fitted to its capability record: when the
// catalogue and its model file could be read, and always for a controller
// no processor identified (model "Unknown"), whose record is the defaults
// and comes from no file. Limits from files that cannot be read are no
// limits; fitting to them would throw away windows, crops and user modes the
// processor has.
bool IsFittedToModel(const JxKYRController &controller);

// A fresh controller of the family for a device type (a new id, the model's
// capability record for the variant; connected when connect is set and the
// record loaded), its defaults fitted to the record (FitToCapabilities) when
// the model is fitted to at all (IsFittedToModel). Null for a code that
// names no family.
std::unique_ptr<JxKYRController> NewFamilyController(int family, uint16_t type, uint16_t variant, bool connect);

// A controller of the family read from a controller file's "jxkyr" element.
// Null for a code that names no family.
std::unique_ptr<JxKYRController> NewFamilyController(int family, const boost::property_tree::wptree &element);
