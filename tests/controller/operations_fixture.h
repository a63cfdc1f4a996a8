/*
 * Gives controller tests a fixed table of write and set operations and a way to turn a
 * controller's whole record into one text. Each table entry pairs a name and a slot number with a
 * capture-free lambda that calls one JxKYRController method with constant arguments and returns
 * its int result. A test can take recordText before a call, run the entry, and compare the text
 * after it. The table is built on the first call to refusedSlots, and every later caller gets that
 * same vector.
 */
#pragma once
// What several controller tests share: the operations that would change a
// processor, as a table of calls by slot, and everything a controller keeps
// as one text, to show that an operation changed nothing.

#include "JxCore/JxKYRController.h"
#include "JxCore/Records/JxKYRRanges.h"

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace controllerops {

using Call = std::function<int(JxKYRController &, JxKYRFunc *)>;

// One table row. The slot numbers rise through the table but leave gaps (5, 7 to 9, 12, 15, 17, 19
// to 22 and 65 have no row), so a slot is a label and never an index into the vector.
struct SlotCall
{
    // Points at a string literal, so the text lives as long as the program and the row copies only
    // the pointer.
    const char *name;
    int slot;
    // Gets the controller by reference and the function object as given. Rows for slots above 14
    // ignore that second argument.
    Call call;
};

// A non-owning pointer into the controller's current mode. It stays valid only while the
// controller keeps that same mode object.
inline JxKYRModeParas *scratch(JxKYRController &c)
{
    return c.CurrentMode.get();
}

// Operations that would change the processor. Families 2 and 3 have no
// command for any of them: each answers 5008 and sends nothing. Slots up to
// 14 run on an open function object their caller hands them (may be null);
// the others open a link of their own.
inline const std::vector<SlotCall> &refusedSlots()
{
    // A function-local static, so it is built once on first use and returned by reference. The
    // lambdas capture nothing, so no row keeps state from one test to the next.
    static const std::vector<SlotCall> table = {
        {"WriteKYRParas", 4, [](JxKYRController &c, JxKYRFunc *f) { return c.WriteKYRParas(f); }},
        {"WriteCrop", 6, [](JxKYRController &c, JxKYRFunc *f) { return c.WriteCrop(f, 0); }},
        {"WriteUserMode", 10, [](JxKYRController &c, JxKYRFunc *f) { return c.WriteUserMode(f, 0); }},
        {"WriteUserModes", 11, [](JxKYRController &c, JxKYRFunc *f) { return c.WriteUserModes(f); }},
        {"WriteKYRCustNames", 13, [](JxKYRController &c, JxKYRFunc *f) { return c.WriteKYRCustNames(f); }},
        {"WriteKYRCustName", 14, [](JxKYRController &c, JxKYRFunc *f) { return c.WriteKYRCustName(f, 2, 0); }},
        {"ReservedOperation", 16, [](JxKYRController &c, JxKYRFunc *) { return c.ReservedOperation(1, 2, 3, 4); }},
        {"GetWindowSource", 18,
         [](JxKYRController &c, JxKYRFunc *) {
             // A local copy of the pointer. GetWindowSource gets its address and may overwrite it,
             // but that cannot reset the controller's own CurrentMode.
             JxKYRModeParas *p = scratch(c);
             // Starts at zero so the value is defined whatever the call leaves in it.
             uint16_t id = 0;
             return c.GetWindowSource(&p, 0, id);
         }},
        {"SetLCDLanguage", 23, [](JxKYRController &c, JxKYRFunc *) { return c.SetLCDLanguage(); }},
        {"SetLCDBrightness", 24, [](JxKYRController &c, JxKYRFunc *) { return c.SetLCDBrightness(); }},
        {"SetKeyboardLock", 25, [](JxKYRController &c, JxKYRFunc *) { return c.SetKeyboardLock(); }},
        {"SetWIFIHide", 26, [](JxKYRController &c, JxKYRFunc *) { return c.SetWIFIHide(); }},
        {"DeleteUserMode", 27, [](JxKYRController &c, JxKYRFunc *) { return c.DeleteUserMode(0); }},
        {"DeleteUserModes", 28, [](JxKYRController &c, JxKYRFunc *) { return c.DeleteUserModes({0, 1}); }},
        {"ClearUserModes", 29, [](JxKYRController &c, JxKYRFunc *) { return c.ClearUserModes(); }},
        {"SaveUserMode", 30, [](JxKYRController &c, JxKYRFunc *) { return c.SaveUserMode(0); }},
        {"RecallUserMode", 31, [](JxKYRController &c, JxKYRFunc *) { return c.RecallUserMode(0); }},
        {"SetLEDParas", 32, [](JxKYRController &c, JxKYRFunc *) { return c.SetLEDParas(); }},
        {"SetSourceEDID", 33, [](JxKYRController &c, JxKYRFunc *) { return c.SetSourceEDID(1); }},
        {"AddCrop", 34,
         [](JxKYRController &c, JxKYRFunc *) {
             // Named locals, not literals, so AddCrop can take them as writable arguments. Both
             // start at zero.
             uint16_t index = 0, id = 0;
             return c.AddCrop(1, index, id);
         }},
        {"DeleteCrop", 35, [](JxKYRController &c, JxKYRFunc *) { return c.DeleteCrop(0); }},
        {"SetCropStatus", 36, [](JxKYRController &c, JxKYRFunc *) { return c.SetCropStatus(0); }},
        {"SetCropRect", 37, [](JxKYRController &c, JxKYRFunc *) { return c.SetCropRect(0, CropRange_Info{}); }},
        {"ModifyCrop", 38, [](JxKYRController &c, JxKYRFunc *) { return c.ModifyCrop(0, CropRange_Info{}); }},
        {"SetWindowLayout", 39, [](JxKYRController &c, JxKYRFunc *) { return c.SetWindowLayout(); }},
        {"SetWinRecord", 40, [](JxKYRController &c, JxKYRFunc *) { return c.SetWinRecord(0); }},
        {"SetWinStatus", 41, [](JxKYRController &c, JxKYRFunc *) { return c.SetWinStatus(0); }},
        {"SetWinSource", 42, [](JxKYRController &c, JxKYRFunc *) { return c.SetWinSource(0, 1, false); }},
        {"SetWinRect", 43, [](JxKYRController &c, JxKYRFunc *) { return c.SetWinRect(0); }},
        {"SetWinRotation", 44, [](JxKYRController &c, JxKYRFunc *) { return c.SetWinRotation(0); }},
        {"SetWinTransparent", 45, [](JxKYRController &c, JxKYRFunc *) { return c.SetWinTransparent(0); }},
        {"SetWinHotSpare", 46, [](JxKYRController &c, JxKYRFunc *) { return c.SetWinHotSpare(0); }},
        {"SetWinBlackScreen", 47, [](JxKYRController &c, JxKYRFunc *) { return c.SetWinBlackScreen(0); }},
        {"SetWinStaticFrame", 48, [](JxKYRController &c, JxKYRFunc *) { return c.SetWinStaticFrame(0); }},
        {"SetWinLevels", 49, [](JxKYRController &c, JxKYRFunc *) { return c.SetWinLevels(); }},
        {"SetBrightness", 50, [](JxKYRController &c, JxKYRFunc *) { return c.SetBrightness(); }},
        {"SetContrast", 51, [](JxKYRController &c, JxKYRFunc *) { return c.SetContrast(); }},
        {"SetSharpness", 52, [](JxKYRController &c, JxKYRFunc *) { return c.SetSharpness(); }},
        {"SetSaturation", 53, [](JxKYRController &c, JxKYRFunc *) { return c.SetSaturation(); }},
        {"SetDyContrast", 54, [](JxKYRController &c, JxKYRFunc *) { return c.SetDyContrast(); }},
        {"SetColorTempType", 55, [](JxKYRController &c, JxKYRFunc *) { return c.SetColorTempType(); }},
        {"SetColorTempR", 56, [](JxKYRController &c, JxKYRFunc *) { return c.SetColorTempR(); }},
        {"SetColorTempG", 57, [](JxKYRController &c, JxKYRFunc *) { return c.SetColorTempG(); }},
        {"SetColorTempB", 58, [](JxKYRController &c, JxKYRFunc *) { return c.SetColorTempB(); }},
        {"SetAudioVolume", 59, [](JxKYRController &c, JxKYRFunc *) { return c.SetAudioVolume(); }},
        {"SetAudioWindow", 60, [](JxKYRController &c, JxKYRFunc *) { return c.SetAudioWindow(); }},
        {"SetOutputStatus", 61, [](JxKYRController &c, JxKYRFunc *) { return c.SetOutputStatus(); }},
        {"SetSwitchEffect", 62, [](JxKYRController &c, JxKYRFunc *) { return c.SetSwitchEffect(); }},
        {"SetTestPattern", 63, [](JxKYRController &c, JxKYRFunc *) { return c.SetTestPattern(); }},
        {"FactoryResetDSP", 64, [](JxKYRController &c, JxKYRFunc *) { return c.FactoryResetDSP(); }},
        {"SwitchCastDevice", 66, [](JxKYRController &c, JxKYRFunc *) { return c.SwitchCastDevice(); }},
        {"ResetEDID", 67, [](JxKYRController &c, JxKYRFunc *) { return c.ResetEDID(); }},
        {"ResetPicQuality", 68, [](JxKYRController &c, JxKYRFunc *) { return c.ResetPicQuality(); }},
        {"WriteVGADDC", 69, [](JxKYRController &c, JxKYRFunc *) { return c.WriteVGADDC(); }},
        {"CorrectVGAADC", 70, [](JxKYRController &c, JxKYRFunc *) { return c.CorrectVGAADC(); }},
        {"WriteLOGO", 71, [](JxKYRController &c, JxKYRFunc *) { return c.WriteLOGO(LogoLimits{}); }},
    };
    return table;
}

// Everything the controller keeps, as its controller file would hold it.
inline std::wstring recordText(JxKYRController &c)
{
    // A wide-character tree, because WriteRecord fills a wptree.
    boost::property_tree::wptree tree;
    // The tree starts empty, so the text holds only what WriteRecord puts in it.
    c.WriteRecord(tree);
    std::wostringstream out;
    // Written with default settings, so the same tree always gives the same characters. Two texts
    // of an unchanged controller therefore compare equal.
    boost::property_tree::write_xml(out, tree);
    return out.str();
}

} // namespace controllerops
