// The record readers of the controller file: every parameter record and the
// three settings records built from any element of any XML file, updated
// from it, and written again. What a record writes, it reads back as the
// same record, so a controller file does not drift from save to save.

#include "FuzzSupport.h"

#include "JxCore/Records/JxAPProperty.h"
#include "JxCore/Records/JxKYRParameter.h"
#include "JxCore/Records/JxKYRParameterXml.h"
#include "JxCore/Records/JxNetProperty.h"
#include "JxCore/Records/JxSerialProerty.h"
#include "Protocol/Common/TextCodec.h"
#include "Protocol/Common/XmlFile.h"

#include <iostream>
#include <set>
#include <utility>

using boost::property_tree::wptree;

namespace {

// What a record writes carries all of its values, but for an access
// point's baud rate of 0 or less (fuzz::savesBaudRate).
template <typename Record>
bool writesAllOf(const Record &)
{
    return true;
}

bool writesAllOf(const JxAPProperty &ap)
{
    return fuzz::savesBaudRate(ap);
}

// Built from the element, written, built from what was written, written
// again: the two writings are the same (for a record whose writing leaves a
// value out, from the next round on).
template <typename Record>
void roundTrip(const wptree &element)
{
    const Record record(element);
    wptree written;
    record.Save(written);
    const Record again(written);
    wptree rewritten;
    again.Save(rewritten);
    if (writesAllOf(record)) {
        FUZZ_CHECK(rewritten == written);
        return;
    }
    const Record settled(rewritten);
    wptree third;
    settled.Save(third);
    FUZZ_CHECK(third == rewritten);
}

// An update finds the outputs, windows and sources it changes by their
// identifier, the first one that matches. A parameter set holding one
// identifier twice (only a damaged file gives one) is updated ambiguously
// by that rule, so an update from its own writing may change it.
bool uniqueIdentifiers(const wptree &written)
{
    std::set<std::pair<std::wstring, std::wstring>> seen;
    for (const auto &child : written) {
        const wchar_t *key = child.first == L"Output"   ? L"<xmlattr>.Output_ID"
                             : child.first == L"Window" ? L"<xmlattr>.Window_ID"
                             : child.first == L"Source" ? L"<xmlattr>.Source_ID"
                                                        : nullptr;
        if (key && !seen.insert({child.first, child.second.get<std::wstring>(key, L"")}).second)
            return false;
    }
    return true;
}

// Updating a record from the element, and from its own writing, is safe
// and the latter changes nothing.
template <typename Record>
void update(Record &record, const wptree &element)
{
    record.Load(element);
    wptree written;
    record.Save(written);
    record.Load(written);
    wptree rewritten;
    record.Save(rewritten);
    if (uniqueIdentifiers(written))
        FUZZ_CHECK(rewritten == written);
}

// Both of the above: the element as a new record, and as an update of a
// default record and of the record built from it.
template <typename Record>
void buildAndUpdate(const wptree &element)
{
    roundTrip<Record>(element);
    Record fresh;
    update(fresh, element);
    Record built(element);
    update(built, element);
}

void readAs(uint8_t kind, const wptree &element)
{
    switch (kind % 13) {
    case 0: buildAndUpdate<JxKYRModeParas>(element); break;
    case 1: buildAndUpdate<JxKYRUserMode>(element); break;
    case 2: buildAndUpdate<JxKYRTask>(element); break;
    case 3: roundTrip<JxKYRCycleList>(element); break;
    case 4: roundTrip<JxKYRCycleItem>(element); break;
    case 5: buildAndUpdate<JxKYROutput>(element); break;
    case 6: buildAndUpdate<JxKYRWindow>(element); break;
    case 7: buildAndUpdate<JxKYRSource>(element); break;
    case 8: buildAndUpdate<JxKYRCrop>(element); break;
    case 9: roundTrip<JxKYROCH>(element); break;
    case 10: roundTrip<JxNetProperty>(element); break;
    case 11: roundTrip<JxAPProperty>(element); break;
    default: roundTrip<JxSerialProerty>(element); break;
    }
}

// Every element of the tree, depth first, up to a bound.
void visit(uint8_t kind, const wptree &node, int &budget)
{
    for (const auto &child : node) {
        if (budget-- <= 0)
            return;
        if (child.first == L"<xmlattr>" || child.first == L"<xmlcomment>")
            continue;
        readAs(kind, child.second);
        visit(kind, child.second, budget);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A checksum failure is reported on the log; a fuzzer makes thousands.
    static const bool quiet = [] {
        std::clog.setstate(std::ios::failbit);
        return true;
    }();
    (void)quiet;
    if (size == 0)
        return 0;
    const std::string path = fuzz::writeScratchFile("record.xml", data + 1, size - 1);
    wptree tree;
    if (!LoadXmlFile(Utf8ToWide(path), tree))
        return 0;
    int budget = 64;
    visit(data[0], tree, budget);
    return 0;
}
