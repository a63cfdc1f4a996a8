#include "Protocol/Common/XmlFile.h"

#include "Protocol/Common/FileReplace.h"
#include "Protocol/Common/RegularFile.h"
#include "Protocol/Common/ResultCodes.h"
#include "Protocol/Common/TextCodec.h"

#include <boost/property_tree/detail/xml_parser_read_rapidxml.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include <cstring>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads a whole regular file of at most kMaxXmlFileBytes: 0, or the
// result code of ReadXmlFile that says why not. With read, what stood at
// path, whatever the result: the file's identity and the hash of its bytes
// when they were read whole and it did not change meanwhile; its identity
// as it was opened (or found) when not; or that nothing was there.
int readWholeFile(const std::string &path, std::string &out, FileFingerprint *read = nullptr)
{
    int fd = -1;
    uint64_t size = 0;
    const int opened = OpenRegularFile(path, fd, &size);
    if (opened != RC_OK) {
        if (read)
            *read = opened == RC_FILE_MISSING ? NothingStandsAt(path) : WhatStandsAt(path);
        return opened;
    }
    struct stat atOpen{};
    if (read) {
        if (::fstat(fd, &atOpen) != 0) {
            ::close(fd);
            *read = WhatStandsAt(path);
            return RC_FILE_OPEN_FAILED;
        }
        *read = FileFingerprint();
        read->path = path;
        read->stood = FileFingerprint::Stood::Unread;
        TakeFileIdentity(atOpen, *read);
    }
    // Asked before a byte is read: a file padded to gigabytes is refused
    // at once.
    if (size > kMaxXmlFileBytes) {
        ::close(fd);
        return RC_FILE_TOO_LARGE;
    }
    std::string data;
    data.reserve(size_t(size));
    char chunk[65536];
    for (;;) {
        const long n = ReadFileSome(fd, chunk, sizeof chunk);
        if (n == 0)
            break;
        if (n < 0) {
            ::close(fd);
            return RC_FILE_OPEN_FAILED;
        }
        data.append(chunk, static_cast<size_t>(n));
        // A file that grows while it is read is held to the same limit.
        if (data.size() > kMaxXmlFileBytes) {
            ::close(fd);
            return RC_FILE_TOO_LARGE;
        }
    }
    // Taken after the last read: a file written meanwhile has another
    // modification time than the one it was opened with, and is not taken
    // for what was read (it stays known by how it was opened).
    struct stat after{};
    const bool unchanged = read && ::fstat(fd, &after) == 0 && after.st_mtim.tv_sec == atOpen.st_mtim.tv_sec &&
                           after.st_mtim.tv_nsec == atOpen.st_mtim.tv_nsec &&
                           uint64_t(after.st_size) == data.size();
    ::close(fd);
    if (unchanged) {
        read->stood = FileFingerprint::Stood::Bytes;
        TakeFileIdentity(after, *read);
        read->hash = ContentHash(data.data(), data.size());
    }
    if (data.empty())
        return RC_FILE_EMPTY;
    out.swap(data);
    return RC_OK;
}

bool hasElement(const boost::property_tree::wptree &document)
{
    for (const auto &child : document)
        if (!child.first.empty() && child.first[0] != L'<')
            return true;
    return false;
}

// A UTF-16 (or UTF-32) byte order mark, or a NUL byte anywhere: text in
// another encoding, or no text at all.
bool looksLikeOtherEncoding(const std::string &bytes)
{
    const auto *b = reinterpret_cast<const unsigned char *>(bytes.data());
    if (bytes.size() >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF)))
        return true;
    return std::memchr(bytes.data(), 0, bytes.size()) != nullptr;
}

bool isXmlBlank(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r';
}

// The reader keeps the line breaks and tabs that lay out child elements as
// the text of their parent, and the writer puts the text of an element with
// children on a line of its own, indented; read again, that layout would
// join the text, so a file would grow each time a loaded tree is saved.
// An element with children therefore keeps its text without the blanks
// around it (nothing at all when it is only layout); the text of an element
// without children stays exactly as read.
void dropLayoutText(boost::property_tree::wptree &node)
{
    bool hasContent = false;
    for (auto &child : node) {
        if (child.first == L"<xmlattr>")
            continue;
        hasContent = true;
        dropLayoutText(child.second);
    }
    if (!hasContent)
        return;
    std::wstring &text = node.data();
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && isXmlBlank(text[begin]))
        ++begin;
    while (end > begin && isXmlBlank(text[end - 1]))
        --end;
    if (begin != 0 || end != text.size())
        text = text.substr(begin, end - begin);
}

// A character XML 1.0 cannot hold (a NUL, another C0 control, U+FFFE,
// U+FFFF, a lone surrogate) is written as U+FFFD: the writer would put it
// into the file raw, where an XML reader refuses the whole file (ours stops
// at a NUL as if the file ended there).
std::wstring xmlSafeDocument(std::wstring text)
{
    MakeXmlSafe(text);
    return text;
}

// What a file gives the records holds only characters XML 1.0 can hold, so
// what is shown is what the next save writes: every value (texts,
// attributes, comments) of the tree, made safe once as it is read. A file
// written by an older version may hold raw control characters (ours read
// them) or "&#0;".
void makeTreeXmlSafe(boost::property_tree::wptree &node)
{
    MakeXmlSafe(node.data());
    for (auto &child : node)
        makeTreeXmlSafe(child.second);
}

// Real files of this program nest a handful of levels; the XML reader
// recurses once per level, so a hostile file is refused before it can
// exhaust the stack.
constexpr size_t kMaxXmlDepth = 256;

bool startsWithAt(const std::wstring &text, size_t pos, const wchar_t *prefix)
{
    return text.compare(pos, std::char_traits<wchar_t>::length(prefix), prefix) == 0;
}

// Index just past the first occurrence of end at or after pos, or npos.
size_t skipPast(const std::wstring &text, size_t pos, const wchar_t *end)
{
    const size_t at = text.find(end, pos);
    return at == std::wstring::npos ? at : at + std::char_traits<wchar_t>::length(end);
}

// Counts element nesting the way the reader will see it: comments, CDATA,
// declarations and quoted attribute values do not open elements.
bool withinXmlDepth(const std::wstring &text)
{
    size_t depth = 0;
    size_t pos = text.find(L'<');
    while (pos != std::wstring::npos) {
        if (startsWithAt(text, pos, L"<!--")) {
            pos = skipPast(text, pos + 4, L"-->");
        } else if (startsWithAt(text, pos, L"<![CDATA[")) {
            pos = skipPast(text, pos + 9, L"]]>");
        } else if (startsWithAt(text, pos, L"<?") || startsWithAt(text, pos, L"<!")) {
            pos = skipPast(text, pos + 2, L">");
        } else if (startsWithAt(text, pos, L"</")) {
            if (depth > 0)
                --depth;
            pos = skipPast(text, pos + 2, L">");
        } else {
            // an opening tag: find its end outside quoted attribute values
            wchar_t quote = 0;
            size_t i = pos + 1;
            for (; i < text.size(); ++i) {
                const wchar_t c = text[i];
                if (quote) {
                    if (c == quote)
                        quote = 0;
                } else if (c == L'"' || c == L'\'') {
                    quote = c;
                } else if (c == L'>') {
                    break;
                }
            }
            if (i >= text.size())
                return true; // unterminated: the reader reports it
            if (text[i - 1] != L'/' && ++depth > kMaxXmlDepth)
                return false;
            pos = i + 1;
        }
        if (pos != std::wstring::npos)
            pos = text.find(L'<', pos);
    }
    return true;
}

// The tree read_xml_node (Boost.PropertyTree's XML reader, no flags) makes
// of a parsed node, made without its temporary copies: an element's text is
// appended where it stays, not built aside first (the text of a stored user
// mode is thousands of characters, and a controller file holds dozens).
void addParsedNode(const boost::property_tree::detail::rapidxml::xml_node<wchar_t> *node,
                   boost::property_tree::wptree &parent)
{
    namespace rapidxml = boost::property_tree::detail::rapidxml;
    using boost::property_tree::wptree;
    switch (node->type()) {
    case rapidxml::node_element: {
        wptree &element =
            parent.push_back(wptree::value_type(std::wstring(node->name(), node->name_size()), wptree()))->second;
        if (node->first_attribute()) {
            wptree &attributes = element.push_back(wptree::value_type(L"<xmlattr>", wptree()))->second;
            for (const rapidxml::xml_attribute<wchar_t> *a = node->first_attribute(); a; a = a->next_attribute())
                attributes.push_back(wptree::value_type(std::wstring(a->name(), a->name_size()), wptree()))
                    ->second.data()
                    .assign(a->value(), a->value_size());
        }
        for (const rapidxml::xml_node<wchar_t> *child = node->first_node(); child; child = child->next_sibling())
            addParsedNode(child, element);
        break;
    }
    case rapidxml::node_data:
    case rapidxml::node_cdata:
        parent.data().append(node->value(), node->value_size());
        break;
    case rapidxml::node_comment:
        parent.push_back(wptree::value_type(L"<xmlcomment>", wptree(std::wstring(node->value(), node->value_size()))));
        break;
    default:
        break;
    }
}

// The tree Boost.PropertyTree's XML reader (read_xml without flags) gives
// for text: its own parser, run on the decoded text in place, and the same
// conversion of the parsed nodes (above). read_xml would first copy the
// text through a stream into a buffer of its own, character by character,
// which cost more than parsing it. text is used up; a parse error is thrown
// as the parser's.
void parseXmlText(std::wstring &text, boost::property_tree::wptree &tree)
{
    namespace rapidxml = boost::property_tree::detail::rapidxml;
    text.push_back(L'\0');
    rapidxml::xml_document<wchar_t> document;
    document.parse<rapidxml::parse_comment_nodes>(&text[0]);
    boost::property_tree::wptree parsed;
    for (rapidxml::xml_node<wchar_t> *node = document.first_node(); node; node = node->next_sibling())
        addParsedNode(node, parsed);
    tree.swap(parsed);
}

} // namespace

int ReadXmlFile(const std::wstring &path, boost::property_tree::wptree &tree, XmlText textRule)
{
    return ReadXmlFile(path, tree, textRule, nullptr);
}

int ReadXmlFile(const std::wstring &path, boost::property_tree::wptree &tree, XmlText textRule,
                FileFingerprint *fingerprint)
{
    if (fingerprint)
        *fingerprint = FileFingerprint();
    try {
        if (path.empty())
            return RC_FILE_MISSING;
        std::string bytes;
        // What stood there is known whether it reads or not: a save tells by
        // it whether what stands there later is still that.
        const int read = readWholeFile(WideToUtf8(path), bytes, fingerprint);
        if (read != RC_OK)
            return read;
        // The reader stops at a NUL byte as if the file ended there; XML
        // allows none, and a tree read from such a file would be saved as
        // one that cannot be read again.
        if (looksLikeOtherEncoding(bytes))
            return RC_FILE_NOT_UTF8;
        bool illFormed = false;
        std::wstring text = DecodeUtf8Bytes(bytes.data(), bytes.size(), &illFormed);
        if (illFormed && textRule == XmlText::ExactUtf8)
            return RC_FILE_NOT_UTF8;
        if (!withinXmlDepth(text))
            return RC_FILE_NOT_XML;
        boost::property_tree::wptree loaded;
        try {
            parseXmlText(text, loaded);
        } catch (const boost::property_tree::detail::rapidxml::parse_error &) {
            return RC_FILE_NOT_XML;
        }
        // Character data outside every element: taken by the reader as the
        // text of the document, which XML does not allow; nor a document
        // without an element (blanks or comments only).
        if (!loaded.data().empty() || !hasElement(loaded))
            return RC_FILE_NOT_XML;
        dropLayoutText(loaded);
        makeTreeXmlSafe(loaded);
        tree.swap(loaded);
        return RC_OK;
    } catch (...) {
        return RC_FILE_OPEN_FAILED;
    }
}

bool LoadXmlFile(const std::wstring &path, boost::property_tree::wptree &tree)
{
    return ReadXmlFile(path, tree, XmlText::Lenient) == RC_OK;
}

bool XmlFileBytes(const boost::property_tree::wptree &tree, std::string &bytes)
{
    try {
        std::wostringstream text;
        boost::property_tree::write_xml(
            text, tree, boost::property_tree::xml_writer_make_settings<std::wstring>(L'\t', 1, L"utf-8"));
        if (!text)
            return false;
        const std::wstring wide = xmlSafeDocument(text.str());
        bytes = EncodeUtf8Bytes(wide.data(), wide.size());
        return true;
    } catch (...) {
        return false;
    }
}

bool SaveXmlFile(const boost::property_tree::wptree &tree, const std::wstring &path, bool ownerOnly)
{
    try {
        std::string bytes;
        return XmlFileBytes(tree, bytes) && SaveXmlBytes(bytes, path, ownerOnly);
    } catch (...) {
        return false;
    }
}

bool SaveXmlBytes(const std::string &bytes, const std::wstring &path, bool ownerOnly)
{
    return SaveXmlBytes(bytes, path, ownerOnly, nullptr);
}

bool SaveXmlBytes(const std::string &bytes, const std::wstring &path, bool ownerOnly, FileFingerprint *written)
{
    try {
        if (written)
            *written = FileFingerprint();
        if (path.empty())
            return false;
        FileReplaceOptions options;
        options.mode = ownerOnly ? FileModeRule::OwnerOnly : FileModeRule::KeepExisting;
        return ReplaceFileContents(WideToUtf8(path), bytes.data(), bytes.size(), options, written) ==
               FileReplaceResult::Done;
    } catch (...) {
        return false;
    }
}
