#ifndef KY_ADS_PAGE_CHECK_H
#define KY_ADS_PAGE_CHECK_H

#include "core/KyPath.h"
#include "core/KyString.h"
#include "core/KyTypes.h"

#include <string>

class TiXmlDocument;

// What an XML file of an advert set may hold, so that loading one of its
// pages reads nothing but the set's pictures (which the rotator has made
// textures of) and costs its frame no more than a page can show: each
// element is asked of the interface loader's own table (KyXMLGUI::element),
// compared as the loader dispatches it (tags in lower case, attribute names
// in lower case, full names as the loader makes them).
//
// An element the loader handles may stand anywhere when every file the
// table says it reads is a picture of the set, drawn from the textures or
// images read ahead (sprites, images, sprite buttons without a label text:
// a label reads fonts); one that reads anything else (a sound, a music, a
// video, fonts, pictures made textures as it is built) is refused. The
// value "nextPath" must name a page of the set. An element the loader does
// not handle is a container: at a file's root (a page's root) whatever its
// name, below it only as a child a builder reads its numbers from. A page
// holds at most kMaxElements elements.
class KyAdsPageCheck {
public:
    // The most elements a page holds: as many as a page can show.
    static const u32 kMaxElements = 1024;

    // Checks the elements of one parsed file of a set whose files are named
    // under prefix (KyAdsIndex::nameOf): false at the first element, in
    // document order, that a page may not hold, or the first value that
    // names no picture (or no page) of the set where one must, with why
    // saying what the file holds. A name of a picture or a page is one the
    // reading of the set lists, so the set's completeness covers the rest.
    static bool check(const TiXmlDocument& document, const KyPath& prefix, std::string& why);
};

#endif
