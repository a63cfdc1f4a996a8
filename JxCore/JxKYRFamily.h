#pragma once
// Controllers of the protocol families, chosen by family code: the catalogue's
// KYR_Protocol and the controller file's Protocol name the class.

#include "JxCore/JxKYRController.h"

#include <boost/property_tree/ptree.hpp>

#include <cstdint>
#include <memory>

// True for a code that names a family class: 2, 3 or 4.
bool IsKYRFamily(int family);

// A fresh controller of the family for a device type (a new id, the model's
// capability record for the variant; connected when connect is set and the
// record loaded). Null for a code that names no family.
std::unique_ptr<JxKYRController> NewFamilyController(int family, uint16_t type, uint16_t variant, bool connect);

// A controller of the family read from a controller file's "jxkyr" element.
// Null for a code that names no family.
std::unique_ptr<JxKYRController> NewFamilyController(int family, const boost::property_tree::wptree &element);
