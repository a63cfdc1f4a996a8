#pragma once
// Writing an XML element once for two destinations: a property tree (what
// the records' Save(wptree&) fill) or a file's bytes directly, exactly as
// SaveXmlFile would write the tree the same calls build. A controller file
// holds a few thousand values; building a tree of them only to turn it into
// text was most of what a save cost, and a project compares the file a
// controller would give with the one it was loaded from at every save.
//
// Order of calls: BeginElement opens a child of the element being written,
// EndElement closes it; TextElement is a whole child holding text only. An
// element's attributes come before its first child. Names must be string
// literals (XmlEmptyEntry).
//
// One class with both destinations rather than an interface: the writers of
// the records call it for every value, and a virtual call per value costs
// more than the branch.

#include <boost/property_tree/ptree.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// An empty tree entry called name, made once per name and thread: a tree
// holds copies of its entries, so building each entry anew (its name, its
// empty subtree) for every value doubled the allocations of writing a tree.
// Its key also finds children without making a text of the name. name must
// be a string literal: entries are kept by its address.
const boost::property_tree::wptree::value_type &XmlEmptyEntry(const wchar_t *name);

class XmlSink
{
public:
    // Fills a tree node: attributes go to its "<xmlattr>" child (made when
    // missing; a name already there takes the new value in its place),
    // children are appended.
    explicit XmlSink(boost::property_tree::wptree &node);
    // Appends to bytes the file SaveXmlFile writes for the tree the same
    // calls would build in an empty tree: the XML declaration (encoding
    // "utf-8"), one tab per level, UTF-8, the writer's escapes (a character
    // XML 1.0 cannot hold as U+FFFD). The elements are those of the document itself,
    // so the first BeginElement opens its root. An attribute after the
    // element's first child, or any other call out of order, throws
    // std::logic_error: the bytes could not be those of the tree.
    explicit XmlSink(std::string &bytes);

    XmlSink(const XmlSink &) = delete;
    XmlSink &operator=(const XmlSink &) = delete;

    // An attribute of the element being written, its value as the text it
    // is, or as a decimal number.
    void Attribute(const wchar_t *name, const std::wstring &text);
    void Attribute(const wchar_t *name, const wchar_t *text);
    void NumberAttribute(const wchar_t *name, long long value);
    // A child element holding only text: <name>text</name> (<name/> when the
    // text is empty), appended after the children written so far.
    void TextElement(const wchar_t *name, const std::wstring &text);
    void NumberElement(const wchar_t *name, long long value);
    // The same, but a child of that name already in the element (a tree the
    // caller filled before) takes the text in its place.
    void SetTextElement(const wchar_t *name, const std::wstring &text);
    // SetTextElement with the text BytesToHexString gives for count bytes
    // and the separator " " (upper-case pairs, one blank between), written
    // as bytes without making the text first.
    void SetHexTextElement(const wchar_t *name, const uint8_t *data, std::size_t count);
    // Opens a child element, appended after the children written so far;
    // what follows fills it, up to the matching EndElement.
    void BeginElement(const wchar_t *name);
    void EndElement();
    // A child element filled by a record's Write(XmlSink &).
    template <class Record>
    void Child(const wchar_t *name, const Record &record)
    {
        BeginElement(name);
        record.Write(*this);
        EndElement();
    }

    // Every element opened is closed again.
    bool Complete() const { return m_bytes ? m_open.empty() : m_nodes.size() == 1; }

private:
    struct Open
    {
        const wchar_t *name;
        bool hasChildren;   // its start tag is closed with ">"
    };

    void treeAttribute(const wchar_t *name, std::wstring text);
    void byteAttribute(const wchar_t *name);   // up to the opening quote
    // Closes the start tag of the element being written: a child follows.
    void childFollows();
    void startTag(const wchar_t *name);
    void endTag(const wchar_t *name);
    void byteTextElement(const wchar_t *name, const wchar_t *text, std::size_t length);

    struct OpenNode
    {
        boost::property_tree::wptree *node;
        boost::property_tree::wptree *attrs;   // its "<xmlattr>" child, once found or made
    };

    // Writing bytes: where to, and the elements open; otherwise the tree
    // nodes open, innermost last.
    std::string *m_bytes = nullptr;
    std::vector<Open> m_open;
    std::vector<OpenNode> m_nodes;
};

// What a record's Save(wptree &) does: fills node with what its Write
// writes.
template <class Record>
void WriteToTree(const Record &record, boost::property_tree::wptree &node)
{
    XmlSink sink(node);
    record.Write(sink);
}
