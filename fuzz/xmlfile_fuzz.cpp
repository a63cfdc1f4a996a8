// XML files as the core reads them (project, controller, catalogue and
// capability files): any bytes on disk. A file that does not load leaves
// the tree alone; one that loads saves, and from then on loading and saving
// is a fixed point, so a file never grows or changes by being opened and
// saved again.

#include "FuzzSupport.h"

#include "Protocol/Common/TextCodec.h"
#include "Protocol/Common/XmlFile.h"

using boost::property_tree::wptree;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string input = fuzz::writeScratchFile("input.xml", data, size);
    wptree tree;
    tree.put(L"keep", L"me");
    const wptree untouched = tree;
    if (!LoadXmlFile(Utf8ToWide(input), tree)) {
        FUZZ_CHECK(tree == untouched);
        return 0;
    }

    const std::string first = fuzz::scratchDir() + "/first.xml";
    FUZZ_CHECK(SaveXmlFile(tree, Utf8ToWide(first)));
    wptree loaded;
    FUZZ_CHECK(LoadXmlFile(Utf8ToWide(first), loaded));
    const std::string second = fuzz::scratchDir() + "/second.xml";
    FUZZ_CHECK(SaveXmlFile(loaded, Utf8ToWide(second)));
    FUZZ_CHECK(fuzz::readFileBytes(first) == fuzz::readFileBytes(second));
    wptree again;
    FUZZ_CHECK(LoadXmlFile(Utf8ToWide(second), again));
    FUZZ_CHECK(again == loaded);
    return 0;
}
