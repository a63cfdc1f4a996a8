// The custom-name file ("ALIS" on the processor, "alias.json" by name): any
// bytes a device file can hold. A document that reads appends its names and
// nothing else; what the writer makes of them reads back as the same names;
// a document that does not read leaves the list alone. The JSON text layer
// under it keeps any tree it reads through a write and a read.

#include "FuzzSupport.h"

#include "JxCore/Records/JxKYRCustName.h"
#include "Protocol/Common/TextCodec.h"

using fuzz::FuzzInput;
namespace pt = boost::property_tree;

namespace {

bool scalarValuesOnly(const std::wstring &text)
{
    for (wchar_t c : text) {
        const uint32_t v = static_cast<uint32_t>(c);
        if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF))
            return false;
    }
    return true;
}

bool scalarValuesOnly(const pt::wptree &tree)
{
    if (!scalarValuesOnly(tree.data()))
        return false;
    for (const auto &child : tree)
        if (!scalarValuesOnly(child.first) || !scalarValuesOnly(child.second))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    const CustNameEntry kept(0x0301, L"keep");
    CustNameList list{kept};
    if (!JsonUtf8ToCustNames(bytes, list)) {
        FUZZ_CHECK(list.size() == 1 && list[0] == kept);
    } else {
        FUZZ_CHECK(!list.empty() && list[0] == kept);
        const CustNameList found(list.begin() + 1, list.end());
        for (const CustNameEntry &entry : found)
            FUZZ_CHECK(entry.category() <= CUSTNAME_CROP);
        std::string written;
        if (found.empty()) {
            FUZZ_CHECK(!CustNamesToJsonUtf8(found, written));
        } else {
            FUZZ_CHECK(CustNamesToJsonUtf8(found, written));
            CustNameList back;
            FUZZ_CHECK(JsonUtf8ToCustNames(written, back));
            // The writer groups the names by category, in category order.
            CustNameList expected;
            for (uint8_t category = 0; category <= CUSTNAME_CROP; ++category)
                for (const CustNameEntry &entry : found)
                    if (entry.category() == category)
                        expected.push_back(entry);
            bool same = back.size() == expected.size();
            for (size_t i = 0; same && i < back.size(); ++i)
                same = back[i].key == expected[i].key
                       && (back[i].name == expected[i].name || !scalarValuesOnly(expected[i].name));
            FUZZ_CHECK(same);
        }
    }

    // The text layer: any tree it reads survives a write and a read.
    pt::wptree tree;
    if (ReadJsonText(DecodeUtf8Bytes(bytes.data(), bytes.size()), tree)) {
        std::wstring text;
        FUZZ_CHECK(WriteJsonText(tree, text));
        pt::wptree again;
        FUZZ_CHECK(ReadJsonText(text, again));
        if (scalarValuesOnly(tree))
            FUZZ_CHECK(again == tree);
    }
    return 0;
}
