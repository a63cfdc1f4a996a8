// What a damaged project file still tells: the entries whose start tags are
// whole in what can be read of it, with the folder's other controller files,
// as the project tree the load builds the project from.

#include "JxCore/JxKYRProject.h"

#include "JxCore/JxKYRProjectFiles.h"
#include "Protocol/Common/RegularFile.h"
#include "Protocol/Common/ResultCodes.h"
#include "Protocol/Common/TextCodec.h"
#include "Protocol/Common/XmlFile.h"

#include <boost/filesystem.hpp>

#include <algorithm>
#include <cwctype>
#include <set>

#include <unistd.h>

using boost::property_tree::wptree;
using namespace KYRProjectFiles;

namespace {

// The file's text as far as it can be read: UTF-16 with its byte order mark,
// otherwise UTF-8 with anything ill-formed replaced.
std::wstring salvageText(const std::string &bytes)
{
    const auto *b = reinterpret_cast<const unsigned char *>(bytes.data());
    const bool le = bytes.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE;
    const bool be = bytes.size() >= 2 && b[0] == 0xFE && b[1] == 0xFF;
    if (!le && !be)
        return DecodeUtf8Bytes(bytes.data(), bytes.size());
    std::wstring text;
    text.reserve(bytes.size() / 2);
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
        const uint32_t unit = le ? (b[i] | b[i + 1] << 8) : (b[i] << 8 | b[i + 1]);
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes.size()) {
            const uint32_t low = le ? (b[i + 2] | b[i + 3] << 8) : (b[i + 2] << 8 | b[i + 3]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                text.push_back(static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00)));
                i += 2;
                continue;
            }
        }
        text.push_back(unit >= 0xD800 && unit <= 0xDFFF ? kReplacementChar : static_cast<wchar_t>(unit));
    }
    return text;
}

// An attribute value as XML writes it, with its references resolved.
std::wstring unescapeXml(const std::wstring &value)
{
    static const std::pair<const wchar_t *, wchar_t> kNamed[] = {
        {L"amp;", L'&'}, {L"lt;", L'<'}, {L"gt;", L'>'}, {L"quot;", L'"'}, {L"apos;", L'\''}};
    std::wstring out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != L'&') {
            out.push_back(value[i]);
            continue;
        }
        bool done = false;
        for (const auto &named : kNamed) {
            const std::wstring name = named.first;
            if (value.compare(i + 1, name.size(), name) == 0) {
                out.push_back(named.second);
                i += name.size();
                done = true;
                break;
            }
        }
        const std::size_t semi = value.find(L';', i);
        if (!done && i + 2 < value.size() && value[i + 1] == L'#' && semi != std::wstring::npos && semi - i < 12) {
            const bool hex = value[i + 2] == L'x';
            const std::wstring digits = value.substr(i + (hex ? 3 : 2), semi - i - (hex ? 3 : 2));
            wchar_t *end = nullptr;
            const unsigned long code = std::wcstoul(digits.c_str(), &end, hex ? 16 : 10);
            if (!digits.empty() && end && *end == 0 && code > 0 && code <= 0x10FFFF) {
                out.push_back(static_cast<wchar_t>(code));
                i = semi;
                done = true;
            }
        }
        if (!done)
            out.push_back(L'&');
    }
    return out;
}

// The kyrdevice entries (custom name, id) whose start tag is whole in a
// project file that does not read as XML: a file cut short still names the
// processors before the cut. Ids that are no UUID, and repeats, are left out.
std::vector<std::pair<std::wstring, std::wstring>> salvageEntries(const std::wstring &text)
{
    std::vector<std::pair<std::wstring, std::wstring>> found;
    std::set<std::wstring> seen;
    const std::wstring tag = L"<kyrdevice";
    std::size_t pos = 0;
    while ((pos = text.find(L'<', pos)) != std::wstring::npos) {
        const std::size_t start = pos++;
        if (text.size() - start < tag.size() + 1 || lowerCase(text.substr(start, tag.size())) != tag ||
            !std::iswspace(static_cast<wint_t>(text[start + tag.size()])))
            continue;
        std::wstring id, custname;
        bool whole = false;
        std::size_t i = start + tag.size();
        while (i < text.size()) {
            while (i < text.size() && std::iswspace(static_cast<wint_t>(text[i])))
                ++i;
            if (i < text.size() && (text[i] == L'>' || text[i] == L'/')) {
                whole = true;
                break;
            }
            const std::size_t nameStart = i;
            while (i < text.size() && text[i] != L'=' && text[i] != L'>' && !std::iswspace(static_cast<wint_t>(text[i])))
                ++i;
            const std::wstring name = text.substr(nameStart, i - nameStart);
            while (i < text.size() && std::iswspace(static_cast<wint_t>(text[i])))
                ++i;
            if (i >= text.size() || text[i] != L'=')
                break;
            ++i;
            while (i < text.size() && std::iswspace(static_cast<wint_t>(text[i])))
                ++i;
            if (i >= text.size() || (text[i] != L'"' && text[i] != L'\''))
                break;
            const std::size_t close = text.find(text[i], i + 1);
            if (close == std::wstring::npos)
                break;
            const std::wstring value = unescapeXml(text.substr(i + 1, close - i - 1));
            if (name == L"id")
                id = value;
            else if (name == L"custname")
                custname = value;
            i = close + 1;
        }
        // A name holding what XML cannot (a NUL, a control, or one written
        // as a reference) is kept as the next save writes it.
        if (whole && IsKYRItemId(id) && seen.insert(id).second)
            found.emplace_back(cutItemText(XmlSafeText(custname)), id);
        pos = i;
    }
    return found;
}

// How much of a damaged project file is searched for its entries. The
// program writes them right after the file's first two tags, one line of
// some 80 bytes each: a megabyte holds thousands. Reading and decoding no
// more keeps the start of the program with a damaged file as quick as any
// other start, however large the file grew.
constexpr std::size_t kSalvageHeadBytes = 1024 * 1024;

// The start of a file, at most kSalvageHeadBytes of it.
std::string fileHead(const std::wstring &path)
{
    std::string bytes;
    int fd = -1;
    if (OpenRegularFile(WideToUtf8(path), fd) != RC_OK)
        return bytes;
    char chunk[65536];
    while (bytes.size() < kSalvageHeadBytes) {
        const long n = ReadFileSome(fd, chunk, std::min<std::size_t>(sizeof chunk, kSalvageHeadBytes - bytes.size()));
        if (n <= 0)
            break;
        bytes.append(chunk, std::size_t(n));
    }
    ::close(fd);
    return bytes;
}

} // namespace

wptree KYRProjectFiles::recoveredProjectTree(const std::wstring &projectPath, const std::wstring &dir)
{
    // Decoded only when it may name an item at all (a file of zeros or of
    // random bytes is not turned into a million characters for nothing).
    const std::string head = fileHead(projectPath);
    const std::string utf16le("k\0y\0r\0d\0e\0v\0i\0c\0e", 17);
    const bool mayName = head.find("kyrdevice") != std::string::npos || head.find(utf16le) != std::string::npos;
    std::vector<std::pair<std::wstring, std::wstring>> entries;
    if (mayName)
        entries = salvageEntries(salvageText(head));
    std::set<std::wstring> listed;
    for (const auto &entry : entries)
        listed.insert(entry.second);

    std::vector<std::wstring> others;
    boost::system::error_code ec;
    for (boost::filesystem::directory_iterator it(fsPath(dir + kControllerFolder), ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::wstring name = Utf8ToWide(it->path().filename().string());
        const std::wstring extension = kControllerExtension;
        if (name.size() <= extension.size() || name.compare(name.size() - extension.size(), extension.size(), extension) != 0)
            continue;
        const std::wstring id = name.substr(0, name.size() - extension.size());
        if (IsKYRItemId(id) && !listed.count(id))
            others.push_back(id);
    }
    std::sort(others.begin(), others.end());
    for (const std::wstring &id : others)
        entries.emplace_back(std::wstring(), id);

    wptree tree;
    wptree &items = tree.put_child(L"project.kyritems", wptree());
    for (const auto &entry : entries) {
        wptree device;
        device.put(L"<xmlattr>.custname", entry.first);
        device.put(L"<xmlattr>.id", entry.second);
        items.push_back(wptree::value_type(kItemElement, device));
    }
    return tree;
}
