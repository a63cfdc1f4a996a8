// XML forms of the parameter set and the lists it owns (grid, outputs,
// windows, sources, crops): construction from an element, update in place and
// writing. Each record's attributes are one table below, in the order they
// are written; the readers and the writer walk the same table, so what is
// written is what is read. User modes, tasks and timed-switch lists have
// their forms in JxKYRUserModeXml.cpp.

#include "JxCore/Records/JxKYRParameterXml.h"
#include "JxCore/Records/JxKYRParameterXmlForm.h"

#include "JxCore/Records/JxKYRSourceType.h"

#include <boost/property_tree/ptree.hpp>

using namespace ParameterXmlForm;

namespace {
using MP = JxKYRModeParas;
// The parameter set's own attributes. There is no identifier entry, so Load applies the whole
// table whenever the element has an attribute set. Write emits these before any child element.
const Attr<MP> kModeAttrs[] = {
    U16(L"LED_W", &MP::LED_W, 1024),
    U16(L"LED_H", &MP::LED_H, 768),
    U16(L"LED_X", &MP::LED_X, 0),
    U16(L"LED_Y", &MP::LED_Y, 0),
    U16(L"LED_Freq", &MP::LED_Freq, 60),
    U16(L"LED_Mode", &MP::LED_Mode, 0),
    U16(L"Window_Mode", &MP::Window_Mode, 0),
    U16(L"Birghtness", &MP::Birghtness, 50),
    U16(L"Sharpness", &MP::Sharpness, 5),
    U16(L"Contrast", &MP::Contrast, 50),
    U16(L"Saturation", &MP::Saturation, 50),
    U16(L"Dycontrast", &MP::Dycontrast, 1),
    U16(L"ColorTemp_Type", &MP::ColorTemp_Type, 1),
    U16(L"ColorTemp_R", &MP::ColorTemp_R, 50),
    U16(L"ColorTemp_G", &MP::ColorTemp_G, 50),
    U16(L"ColorTemp_B", &MP::ColorTemp_B, 50),
    U16(L"Output_Status", &MP::Output_Status, 0),
    Flag(L"Audio_Status", &MP::Audio_Status, true),
    U16(L"Audio_Volume", &MP::Audio_Volume, 50),
    U16(L"Audio_Output", &MP::Audio_Output, 0),
    U16(L"ImageQuality", &MP::ImageQuality, 0),
    U16(L"SwitchEffect", &MP::SwitchEffect, 0),
    U16(L"PreMointor_Reso", &MP::PreMointor_Reso, 0),
};

// The parameter set's Load rebuilds the grid through this constructor instead of updating it. An
// attribute missing there therefore falls back to 0, not to the previous value.
const Attr<JxKYROCH> kOchAttrs[] = {
    U16(L"OCH_H_Count", &JxKYROCH::OCH_H_Count, 0),
    U16(L"OCH_V_Count", &JxKYROCH::OCH_V_Count, 0),
    U16(L"OCH_W", &JxKYROCH::OCH_W, 0),
    U16(L"OCH_H", &JxKYROCH::OCH_H, 0),
};

// The identifier comes first in these tables: Load checks it and applies the rest.
const Attr<JxKYROutput> kOutputAttrs[] = {
    U16(L"Output_ID", &JxKYROutput::Output_ID, 0),
    U16(L"Output_X", &JxKYROutput::Output_X, 0),
    U16(L"Output_Y", &JxKYROutput::Output_Y, 0),
    U16(L"Output_W", &JxKYROutput::Output_W, 1024),
    U16(L"Output_H", &JxKYROutput::Output_H, 768),
};

using WN = JxKYRWindow;
// Window_ID is entry 0 so that Load can start at index 1. The defaults here (128 by 128, volume
// 50, flags off, empty name) apply only on construction.
const Attr<WN> kWindowAttrs[] = {
    U16(L"Window_ID", &WN::Window_ID, 0),
    U16(L"Window_Status", &WN::Window_Status, 0),
    U16(L"Window_Source", &WN::Window_Source, 0),
    U16(L"Window_X", &WN::Window_X, 0),
    U16(L"Window_Y", &WN::Window_Y, 0),
    U16(L"Window_W", &WN::Window_W, 128),
    U16(L"Window_H", &WN::Window_H, 128),
    U16(L"Window_SourceW", &WN::Window_SourceW, 0),
    U16(L"Window_SourceH", &WN::Window_SourceH, 0),
    U16(L"Window_SourceFreq", &WN::Window_SourceFreq, 0),
    U16(L"Window_Rotation", &WN::Window_Rotation, 0),
    U16(L"Window_Transparent", &WN::Window_Transparent, 0),
    U16(L"Window_Level", &WN::Window_Level, 0),
    U16(L"Window_HotSpare", &WN::Window_HotSpare, 0),
    U16(L"Window_CropStatus", &WN::Window_CropStatus, 0),
    U16(L"Window_AudioVolume", &WN::Window_AudioVolume, 50),
    Flag(L"Window_AudioStatus", &WN::Window_AudioStatus, false),
    Flag(L"Window_StaticFrame", &WN::Window_StaticFrame, false),
    Flag(L"Window_BlackScreen", &WN::Window_BlackScreen, false),
    Text(L"Window_CustName", &WN::Window_CustName),
};

// The EDID attributes exist only for input types with an EDID.
const Attr<JxKYRSource> kSourceAttrs[] = {
    U16(L"Source_ID", &JxKYRSource::Source_ID, 0),
    U16(L"Source_Type", &JxKYRSource::Source_Type, 0),
    Text(L"Source_CustName", &JxKYRSource::Source_CustName),
};
// Read and written after kSourceAttrs, and only when SourceTypeHasEdid accepts Source_Type. For
// other types the constructor pins these to 1024, 768 and 0, and Write leaves them out.
const Attr<JxKYRSource> kSourceEdidAttrs[] = {
    U16(L"Source_EDIDW", &JxKYRSource::Source_EDIDW, 1024),
    U16(L"Source_EDIDH", &JxKYRSource::Source_EDIDH, 768),
    U16(L"Source_EDIDFreq", &JxKYRSource::Source_EDIDFreq, 0),
};

// "Crop_ID" (the list position) is written by the parameter set before these.
const Attr<JxKYRCrop> kCropAttrs[] = {
    Flag(L"Crop_Status", &JxKYRCrop::Crop_Status, false),
    U16(L"Source_ID", &JxKYRCrop::Source_ID, 0),
    U16(L"SourceCrop_ID", &JxKYRCrop::SourceCrop_ID, 0),
    U16(L"Crop_X", &JxKYRCrop::Crop_X, 0),
    U16(L"Crop_Y", &JxKYRCrop::Crop_Y, 0),
    U16(L"Crop_W", &JxKYRCrop::Crop_W, 1024),
    U16(L"Crop_H", &JxKYRCrop::Crop_H, 768),
    Text(L"Crop_CustName", &JxKYRCrop::Crop_CustName),
};

} // namespace

// ---- grid, output ---------------------------------------------------------------------

JxKYROCH::JxKYROCH(const pt::wptree &node)
{
    // A missing or malformed attribute does not throw; it only takes the table default. Any
    // exception that does occur is rethrown as a runtime_error naming this constructor and its
    // file position.
    try {
        ReadAttrs(*this, AttrsOf(node), kOchAttrs, Mode::Construct);
    } catch (const std::exception &e) {
        RethrowXmlError("JxKYROCH::JxKYROCH", __FILE__, __LINE__, e);
    }
}

void JxKYROCH::Save(pt::wptree &node) const
{
    WriteToTree(*this, node);
}

void JxKYROCH::Write(XmlSink &out) const
{
    WriteAttrs(*this, out, kOchAttrs);
}

JxKYROutput::JxKYROutput(const pt::wptree &node)
{
    try {
        ReadAttrs(*this, AttrsOf(node), kOutputAttrs, Mode::Construct);
    } catch (const std::exception &e) {
        RethrowXmlError("JxKYROutput::JxKYROutput", __FILE__, __LINE__, e);
    }
}

// An element whose Output_ID is missing or differs leaves the output untouched. A missing ID reads
// as 65535, so only an output with that ID would take such an element. Reading starts at index 1,
// so the ID itself is never overwritten.
void JxKYROutput::Load(const pt::wptree &node)
{
    if (UpdateId(node, L"Output_ID") != Output_ID)
        return;
    ReadAttrs(*this, AttrsOf(node), kOutputAttrs, Mode::Update, 1);
}

void JxKYROutput::Save(pt::wptree &node) const
{
    WriteToTree(*this, node);
}

void JxKYROutput::Write(XmlSink &out) const
{
    WriteAttrs(*this, out, kOutputAttrs);
}

// ---- window -----------------------------------------------------------------------------

JxKYRWindow::JxKYRWindow(const pt::wptree &node)
{
    try {
        ReadAttrs(*this, AttrsOf(node), kWindowAttrs, Mode::Construct);
    } catch (const std::exception &e) {
        RethrowXmlError("JxKYRWindow::JxKYRWindow", __FILE__, __LINE__, e);
    }
}

// Same rule as for outputs: the element must carry this window's Window_ID. Present, convertible
// attributes then overwrite their fields, and absent ones keep their values.
void JxKYRWindow::Load(const pt::wptree &node)
{
    if (UpdateId(node, L"Window_ID") != Window_ID)
        return;
    ReadAttrs(*this, AttrsOf(node), kWindowAttrs, Mode::Update, 1);
}

void JxKYRWindow::Save(pt::wptree &node) const
{
    WriteToTree(*this, node);
}

void JxKYRWindow::Write(XmlSink &out) const
{
    WriteAttrs(*this, out, kWindowAttrs);
}

// ---- source -------------------------------------------------------------------------------

JxKYRSource::JxKYRSource(const pt::wptree &node)
{
    try {
        const pt::wptree *attrs = AttrsOf(node);
        ReadAttrs(*this, attrs, kSourceAttrs, Mode::Construct);
        // Types without an EDID keep the fixed picture, whatever the element says.
        Source_EDIDW = 1024;
        Source_EDIDH = 768;
        Source_EDIDFreq = 0;
        if (SourceTypeHasEdid(Source_Type))
            ReadAttrs(*this, attrs, kSourceEdidAttrs, Mode::Construct);
        // These signal fields have no attributes, so a constructed source always starts with all
        // three at 0.
        Signal_W = Signal_H = Signal_Freq = 0;
    } catch (const std::exception &e) {
        RethrowXmlError("JxKYRSource::JxKYRSource", __FILE__, __LINE__, e);
    }
}

// Source_Type is part of the update, since reading starts at index 1, so the EDID test below sees
// the new type. If the update switches to a type without an EDID, the stored EDID values stay as
// they were rather than being reset as in the constructor.
void JxKYRSource::Load(const pt::wptree &node)
{
    if (UpdateId(node, L"Source_ID") != Source_ID)
        return;
    const pt::wptree *attrs = AttrsOf(node);
    ReadAttrs(*this, attrs, kSourceAttrs, Mode::Update, 1);
    if (SourceTypeHasEdid(Source_Type))
        ReadAttrs(*this, attrs, kSourceEdidAttrs, Mode::Update);
}

void JxKYRSource::Save(pt::wptree &node) const
{
    WriteToTree(*this, node);
}

// Uses the same test as the constructor, so the EDID attributes appear only for types that read
// them back.
void JxKYRSource::Write(XmlSink &out) const
{
    WriteAttrs(*this, out, kSourceAttrs);
    if (SourceTypeHasEdid(Source_Type))
        WriteAttrs(*this, out, kSourceEdidAttrs);
}

// ---- crop ---------------------------------------------------------------------------------

JxKYRCrop::JxKYRCrop(const pt::wptree &node)
{
    try {
        ReadAttrs(*this, AttrsOf(node), kCropAttrs, Mode::Construct);
    } catch (const std::exception &e) {
        RethrowXmlError("JxKYRCrop::JxKYRCrop", __FILE__, __LINE__, e);
    }
}

// There is no identifier check. Every present, convertible attribute is applied, including
// Source_ID and SourceCrop_ID, because the table has no Crop_ID entry to skip.
void JxKYRCrop::Load(const pt::wptree &node)
{
    // Selected by its list position ("Crop_ID") by the parameter set.
    ReadAttrs(*this, AttrsOf(node), kCropAttrs, Mode::Update);
}

void JxKYRCrop::Save(pt::wptree &node) const
{
    WriteToTree(*this, node);
}

// Writes only the crop's fields; the enclosing element and its Crop_ID come from the parameter
// set's Write.
void JxKYRCrop::Write(XmlSink &out) const
{
    WriteAttrs(*this, out, kCropAttrs);
}

// ---- parameter set ------------------------------------------------------------------------

JxKYRModeParas::JxKYRModeParas(const pt::wptree &node) : JxKYRModeParas(static_cast<const JxKYRModeParas *>(nullptr))
{
    try {
        for (const auto &child : node) {
            const std::wstring &name = child.first;
            if (name == kComment)
                continue;
            if (name == kAttrs) {
                // Present attribute set: every field from it, with the
                // element's defaults. Without one the empty record stands.
                ReadAttrs(*this, &child.second, kModeAttrs, Mode::Construct);
            } else if (name == L"OCH") {
                // Children are handled in document order, so a later OCH child replaces the grid
                // built from an earlier one.
                m_pOCH = std::make_unique<JxKYROCH>(child.second);
            } else if (name == L"Output") {
                // Outputs beyond KYR_MAX_OUTPUTS are dropped without notice, keeping the first
                // ones in document order. Windows and crops are capped the same way; sources are
                // not.
                if (m_vecOutput.size() < KYR_MAX_OUTPUTS)
                    m_vecOutput.push_back(std::make_unique<JxKYROutput>(child.second));
            } else if (name == L"Window") {
                if (m_vecWindow.size() < KYR_MAX_WINDOWS)
                    m_vecWindow.push_back(std::make_unique<JxKYRWindow>(child.second));
            } else if (name == L"Source") {
                m_vecSource.push_back(std::make_unique<JxKYRSource>(child.second));
            } else if (name == L"Crop") {
                if (m_vecCrop.size() < KYR_MAX_CROPS)
                    m_vecCrop.push_back(std::make_unique<JxKYRCrop>(child.second));
            }
        }
    } catch (const std::exception &e) {
        RethrowXmlError("JxKYRModeParas::JxKYRModeParas", __FILE__, __LINE__, e);
    }
}

// An update never adds or removes outputs, windows, sources or crops. Each child is matched to an
// existing record by identifier, or by position for crops, and unmatched children are ignored;
// only the grid is rebuilt.
void JxKYRModeParas::Load(const pt::wptree &node)
{
    // The grid is what the element says: none without an "OCH" child.
    m_pOCH.reset();
    for (const auto &child : node) {
        const std::wstring &name = child.first;
        if (name == kComment)
            continue;
        if (name == kAttrs) {
            ReadAttrs(*this, &child.second, kModeAttrs, Mode::Update);
        } else if (name == L"OCH") {
            m_pOCH = std::make_unique<JxKYROCH>(child.second);
        } else if (name == L"Output") {
            // A child without a readable Output_ID gives 65535. The first output with a matching
            // ID is updated and the search stops, so any later duplicate is never reached.
            const uint16_t id = UpdateId(child.second, L"Output_ID");
            for (auto &o : m_vecOutput)
                if (o->Output_ID == id) {
                    o->Load(child.second);
                    break;
                }
        } else if (name == L"Window") {
            const uint16_t id = UpdateId(child.second, L"Window_ID");
            for (auto &w : m_vecWindow)
                if (w->Window_ID == id) {
                    w->Load(child.second);
                    break;
                }
        } else if (name == L"Source") {
            const uint16_t id = UpdateId(child.second, L"Source_ID");
            for (auto &s : m_vecSource)
                if (s->Source_ID == id) {
                    s->Load(child.second);
                    break;
                }
        } else if (name == L"Crop") {
            // Crop_ID is an index into m_vecCrop; for example, Crop_ID="2" updates the third crop.
            // A missing or bad Crop_ID gives 65535, which the size test rejects unless the list is
            // that long.
            const uint16_t position = UpdateId(child.second, L"Crop_ID");
            if (position < m_vecCrop.size())
                m_vecCrop[position]->Load(child.second);
        }
    }
}

void JxKYRModeParas::Save(pt::wptree &node) const
{
    WriteToTree(*this, node);
}

void JxKYRModeParas::Write(XmlSink &out) const
{
    // The constructor accepts children in any order, so this order only fixes the file's layout:
    // attributes, grid, outputs, windows, sources, crops.
    WriteAttrs(*this, out, kModeAttrs);
    if (m_pOCH)
        out.Child(L"OCH", *m_pOCH);
    for (const auto &o : m_vecOutput)
        out.Child(L"Output", *o);
    for (const auto &w : m_vecWindow)
        out.Child(L"Window", *w);
    for (const auto &s : m_vecSource)
        out.Child(L"Source", *s);
    // Each crop is written with its list index as Crop_ID because Load selects crops by position.
    // For example, two crops come out as Crop_ID="0" and Crop_ID="1".
    for (std::size_t i = 0; i < m_vecCrop.size(); ++i) {
        out.BeginElement(L"Crop");
        out.NumberAttribute(L"Crop_ID", static_cast<long long>(i));
        m_vecCrop[i]->Write(out);
        out.EndElement();
    }
}
