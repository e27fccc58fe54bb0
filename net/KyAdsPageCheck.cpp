/*
 * Checks a parsed advert XML file element by element against the interface loader's own table.
 * check walks the tree depth first with an explicit stack, counts elements against kMaxElements,
 * and asks the loader for each element's full name. Walk then decides each element, refusing
 * through refuse, which stores the reason in the caller's why string. The first refusal ends the
 * check.
 */
#include "net/KyAdsPageCheck.h"

#include "net/KyAdsIndex.h"
#include "platform/KyImg.h"
#include "ui/KyXMLGUI.h"

#include <tinyxml.h>

#include <vector>

namespace {

// Longest piece of a value written into the log.
const size_t kMaxLogged = 120;

std::string shortened(const char* text)
{
    const std::string whole(text ? text : "");
    // A 200-character value, for instance, is logged as its first 120 characters followed by
    // "...", 123 in all; a null text counts as empty.
    return whole.size() > kMaxLogged ? whole.substr(0, kMaxLogged) + "..." : whole;
}

// An element and one attribute as written: <tag name="value">.
std::string said(const TiXmlElement* element, const TiXmlAttribute* attribute)
{
    std::string text = "<" + shortened(element->Value());
    if (attribute)
        text += " " + shortened(attribute->Name()) + "=\"" + shortened(attribute->Value()) + "\"";
    return text + ">";
}

// The pictures the rotator reads ahead of a page: a sprite's or a button's
// texture, an image.
bool isReadAhead(KyXMLGUI::FileKind kind)
{
    return kind == KyXMLGUI::FileTexture || kind == KyXMLGUI::FileImage;
}

class Walk {
public:
    Walk(const KyPath& prefix, std::string& why) : m_prefix(prefix), m_why(why) {}

    bool element(const TiXmlElement* element, const KyString& tag, const KyString& name, bool root)
    {
        // Null when the loader has no handler for the tag.
        const KyXMLGUI::Element* handled = KyXMLGUI::element(tag);
        if (!handled) {
            // A container passes without any look at its attributes; its children are still pushed
            // and checked by check.
            if (root || KyXMLGUI::isBuilderChild(tag))
                return true;
            return refuse("holds " + said(element, nullptr) + ", which an advert page may not hold");
        }
        // What it reads however it is written.
        for (u32 i = 0; i < handled->fileCount; ++i) {
            const KyXMLGUI::FileAttribute& file = handled->files[i];
            // A required file the element reads however it is written refuses the element before
            // any attribute is looked at.
            if (!file.optional && !isReadAhead(file.kind))
                return refuse("holds " + said(element, nullptr) + ", which an advert page may not hold");
        }
        // nextPath names a page, not a picture, so it is checked apart and its attributes are not
        // matched against the file table.
        if (tag == "value" && name == "nextPath")
            return nextPath(element);
        for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
            // Lower-cased so that it matches the loader's dispatch, whatever the case of the name
            // as written.
            const KyXMLGUI::FileAttribute* file = fileOf(*handled, KyString(a->Name()).toLower());
            // Only an optional attribute written empty is skipped; a required one left empty still
            // has to name a picture of the set.
            if (!file || (file->optional && !*a->Value()))
                continue;
            // A label is printed with fonts.
            if (!isReadAhead(file->kind))
                return refuse("holds " + said(element, a) + ", a label, which an advert page may not hold");
            KyString named;
            // The value must lie under the set's prefix and name a picture file; anything outside
            // the set, or any other kind of file, is refused.
            if (KyAdsIndex::nameOf(a->Value(), m_prefix, named) != KyAdsIndex::InSet || !KyImg::isPictureName(named))
                return refuse("names no picture of the advert set in " + said(element, a));
        }
        return true;
    }

    bool refuse(const std::string& why)
    {
        m_why = why;
        return false;
    }

private:
    static const KyXMLGUI::FileAttribute* fileOf(const KyXMLGUI::Element& handled, const KyString& attribute)
    {
        for (u32 i = 0; i < handled.fileCount; ++i) {
            // Table entries with no attribute name never match.
            if (handled.files[i].attribute && attribute == handled.files[i].attribute)
                return &handled.files[i];
        }
        return nullptr;
    }

    bool nextPath(const TiXmlElement* element)
    {
        // Every value it is given counts: the loader keeps the last.
        for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
            // Only nonempty attributes named value, in any case, are checked.
            if (KyString(a->Name()).toLower() != "value" || !*a->Value())
                continue;
            KyString file;
            if (KyAdsIndex::nameOf(a->Value(), m_prefix, file) != KyAdsIndex::InSet || !KyAdsIndex::isXmlName(file))
                return refuse("names no page of the advert set in " + said(element, a));
        }
        return true;
    }

    const KyPath& m_prefix;
    std::string& m_why;
};

} // namespace

bool KyAdsPageCheck::check(const TiXmlDocument& document, const KyPath& prefix, std::string& why)
{
    Walk walk(prefix, why);
    // Depth first in document order, without recursion (a reading may run
    // on a worker's stack); each element with its parent's full name.
    struct Item {
        const TiXmlElement* element;
        KyString parentName;
        bool root;
    };
    std::vector<Item> pending;
    auto pushChildren = [&pending](const TiXmlNode* parent, const KyString& name, bool root) {
        // Pushed last to first so that pop_back yields the first child first: for children A, B
        // and C, the stack holds C, B, A and A comes off next, which keeps document order.
        for (const TiXmlNode* child = parent->LastChild(); child; child = child->PreviousSibling()) {
            if (const TiXmlElement* element = child->ToElement())
                pending.push_back(Item{element, name, root});
        }
    };
    pushChildren(&document, KyString(), true);
    u32 elements = 0;
    while (!pending.empty()) {
        const Item item = pending.back();
        pending.pop_back();
        // Counted before the element is checked, so the 1025th element refuses the file even if it
        // would pass.
        if (++elements > kMaxElements) {
            why = "holds more than " + std::to_string(kMaxElements) + " elements, more than a page can show";
            return false;
        }
        const KyString tag = KyXMLGUI::tagOf(item.element);
        KyString name;
        if (!KyXMLGUI::fullName(item.element, tag, item.parentName, name))
            return walk.refuse("holds " + said(item.element, nullptr) + " named beyond what the interface loader reads");
        if (!walk.element(item.element, tag, name, item.root))
            return false;
        // Children are pushed only after their parent passed, with the parent's full name for the
        // loader's naming.
        pushChildren(item.element, name, false);
    }
    return true;
}
