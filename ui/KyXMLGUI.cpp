/*
 * Builds an interface from an XML file or text. Each element's lowered tag is looked up in a
 * static table that says what it is: a platform filter, a group, a widget or resource to build, a
 * property of the last widget built, or a video player's button. loadNode walks the tree depth
 * first and gives each element a dotted name made from its ancestors' names. Each builder
 * registers its object under that name in a per-kind map, which the lookups then read. lastKind
 * records what was built last, so the property and button elements after it can reach it. Every
 * load begins with unload, which hides, detaches and queues the old objects for deferred deletion,
 * then empties the maps.
 */
#include "ui/KyXMLGUI.h"

#include "core/KyCore.h"
#include "core/KyFile.h"
#include "core/KyLog.h"
#include "core/KyPath.h"
#include "core/KyResourceManager.h"
#include "core/KySingleton.h"
#include "core/KyXmlDocument.h"
#include "media/KyMusic.h"
#include "media/KySFX.h"
#include "platform/KyScreen.h"
#include "ui/KyButton.h"
#include "ui/KyCheckBox.h"
#include "ui/KyDeferredDeletion.h"
#include "ui/KyMovement2.h"
#include "ui/KyMovement3.h"
#include "ui/KySoundPlayer.h"
#include "ui/KySprite.h"
#include "ui/KySpriteButton.h"
#include "ui/KySpriteButton2.h"
#include "ui/KyText2.h"
#include "ui/KyVideoPlayer.h"

#include <tinyxml.h>

#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace {

// The ASCII letters A-Z lowered; every other byte kept.
KyString lowered(const char* text)
{
    // A null text, such as a missing attribute name or value, becomes the empty string rather than
    // being read.
    KyString result(text ? text : "");
    result.makeLower();
    return result;
}

// lowerName must already be lower case, since only the attribute's name is lowered: "Name" and
// "NAME" both match "name", but a call with "Name" never matches.
bool nameIs(const TiXmlAttribute* attribute, const char* lowerName)
{
    return lowered(attribute->Name()) == lowerName;
}

// atof narrowed to 32 bits; a value beyond the float range becomes an
// infinity instead of an undefined conversion.
f32 decimalValue(const char* text)
{
    // atof gives 0 for text that is not a number, so "abc" reads as 0.0f; "1e39" is above FLT_MAX
    // and comes back as +infinity.
    double value = std::atof(text ? text : "");
    if (value > FLT_MAX)
        return std::numeric_limits<f32>::infinity();
    if (value < -FLT_MAX)
        return -std::numeric_limits<f32>::infinity();
    return static_cast<f32>(value);
}

// atoi, with values beyond the 32-bit range held at its ends.
s32 integerValue(const char* text)
{
    // strtol stops at the first non-digit and saturates at the ends of long, so "3000000000" is
    // held at INT32_MAX even where long is 32 bits.
    long value = std::strtol(text ? text : "", nullptr, 10);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<s32>(value);
}

// The flag form of the interface files: leading decimal digits, true above 0.
bool flagValue(const char* text)
{
    // "1", "2" and "5px" are true; "0", "-1", "yes" and "" all read as 0 or less and are false.
    return integerValue(text) > 0;
}

// Longest "name" attribute, and longest dotted name, an interface file may
// give. Every level copies its parent's name and registers it, so without a
// bound a deep nest of long names takes memory in the square of the file.
const size_t kMaxNamePart = 256;
// A name of 1020 characters can still take a 3-character part (1020 + 1 + 3 = 1024) but not a
// 4-character one.
const size_t kMaxName = 1024;

// Appends one dotted part: "a" + "b" gives "a.b"; an empty name takes the
// part as it is. False, leaving name as it was, when the part or the result
// would be longer than the bounds.
bool appendNamePart(KyString& name, const char* part)
{
    // A missing attribute counts as an empty part, so under a parent "menu" it still adds the dot
    // and gives "menu.".
    if (!part)
        part = "";
    const size_t length = std::strlen(part);
    // The dot is counted in the bound only when a name is already there, since the first part is
    // taken without one.
    const size_t dot = name.isEmpty() ? 0 : 1;
    if (length > kMaxNamePart || name.length() + dot + length > kMaxName)
        return false;
    if (dot)
        name += ".";
    name += part;
    return true;
}

// Whether the element's loader names it from every "name" attribute, in any
// letter case, each one appending a dotted part to the parent's name (the
// others take only the attribute spelled "name").
bool namedByAllNameAttributes(const KyString& tag)
{
    // Tags must already be lowered. For example, <button name="a" NAME="b"> under "menu" is named
    // "menu.a.b"; attributes are taken in the order the file gives them.
    return tag == "button" || tag == "music" || tag == "sfx" || tag == "value" || tag == "img" ||
           tag == "kyvideoplayer" || tag == "group";
}

template <class V>
V lastValue(const KyMap<KyString, V>& map)
{
    // An empty map gives a default-built value, so a null pointer for the pointer maps the callers
    // use.
    if (map.isEmpty())
        return V();
    // The entry just before the entry list's tail node, which is its last entry; callers use it to
    // reach the object built most recently.
    return map.entries().tailNode()->prev->value.value;
}

template <class V>
const KyString* lastKey(const KyMap<KyString, V>& map)
{
    if (map.isEmpty())
        return nullptr;
    // Returns a pointer into the map's own storage, so it stays usable only until that map is next
    // changed or cleared.
    return &map.entries().tailNode()->prev->value.key;
}

} // namespace

KyString KyXMLGUI::tagOf(const TiXmlElement* element)
{
    return lowered(element->Value());
}

// Returns false only when a part or the joined name would break the bounds, and the caller then
// stops the whole load.
bool KyXMLGUI::fullName(const TiXmlElement* element, const KyString& tag, const KyString& parentName,
                        KyString& name)
{
    name = parentName;
    if (namedByAllNameAttributes(tag)) {
        for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
            if (nameIs(a, "name") && !appendNamePart(name, a->Value()))
                return false;
        }
        return true;
    }
    // The exact, case-sensitive "name" attribute, unlike the loop above, which takes every
    // spelling.
    const char* own = element->Attribute("name");
    // Without the attribute a check box keeps its parent's name; the other
    // elements append an empty part.
    if (tag == "check_box" && !own)
        return true;
    return appendNamePart(name, own);
}

KyXMLGUI::KyXMLGUI()
    : lastKind(KindNone)
    , loaded(false)
    , m_longName(nullptr)
{
}

KyXMLGUI::~KyXMLGUI()
{
    unload();
}

bool KyXMLGUI::Load(const KyString& path)
{
    // Old objects go to the deletion queue before the file is opened, so a failed load leaves the
    // interface empty rather than holding the previous screen.
    unload();

    KyPath file(path);
    KyCore* core = KySingleton<KyCore>::instance();
    // The language-file lookup runs only when the core is not searching recursively and the path
    // as given does not exist; if it finds nothing, file keeps the given path and the read fails
    // below.
    if (!(core && core->recursiveSearch) && !KyFile::exists(file))
        KyResourceManager::findLanguageFile(path, &file);

    KyXmlDocument document;
    const bool read = document.loadFile(file);
    return build(document, read, file);
}

bool KyXMLGUI::loadText(const std::string& text, const KyString& path)
{
    unload();
    KyXmlDocument document;
    // path is used only for the folder that relative files resolve against, and for the error
    // messages.
    const bool read = document.parse(text.c_str());
    return build(document, read, KyPath(path));
}

bool KyXMLGUI::build(KyXmlDocument& document, bool read, const KyPath& file)
{
    if (!read) {
        // Rows and columns already count from 1.
        logPrint("[KyXMLGUI::Load] file :%s error : %s ligne : %d colonne : %d\n", file.c_str(),
                 document.errorText(), document.errorRow(), document.errorColumn());
        loaded = false;
        return false;
    }

    // lastKind is cleared so that a property element before any widget in this file has nothing to
    // apply to.
    lastKind = KindNone;
    folder = file.directory();
    // loadNode sets m_longName only when it refuses a name, so it is non-null whenever loadNode
    // returns false.
    m_longName = nullptr;
    if (!loadNode(&document, KyString())) {
        logPrint("[KyXMLGUI::Load] file :%s error : %s ligne : %d colonne : %d\n", file.c_str(), "Name too long.",
                 m_longName->Row(), m_longName->Column());
        // Widgets built before the over-long name are queued for deletion, so a refused file
        // registers nothing.
        unload();
        loaded = false;
        return false;
    }
    loaded = true;
    return true;
}

void KyXMLGUI::reset()
{
    unload();
    loaded = false;
}

KyString* KyXMLGUI::value(const KyString& name)
{
    // Looked up by the full dotted name, for example "menu.title" for a value named "title" inside
    // an element named "menu".
    return values.get(name);
}

KySpriteButton* KyXMLGUI::spriteButton(const KyString& name)
{
    return spriteButtons.get(name);
}

KyButton* KyXMLGUI::button(const KyString& name)
{
    return buttons.get(name);
}

KySprite* KyXMLGUI::sprite(const KyString& name)
{
    return sprites.get(name);
}

KyVector3f32 KyXMLGUI::readVector3(const TiXmlElement* element)
{
    // Axes that are absent stay at 0. A repeated axis, such as "X" followed by "x", keeps the
    // later value.
    KyVector3f32 v(0.0f, 0.0f, 0.0f);
    for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
        KyString attribute = lowered(a->Name());
        if (attribute == "x")
            v.x = decimalValue(a->Value());
        else if (attribute == "y")
            v.y = decimalValue(a->Value());
        else if (attribute == "z")
            v.z = decimalValue(a->Value());
    }
    return v;
}

void KyXMLGUI::readIntPair(const TiXmlElement* element, s32& x, s32& y)
{
    // Both outputs are reset first, so an element without x or y gives 0 for it rather than the
    // caller's old value.
    x = 0;
    y = 0;
    for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
        KyString attribute = lowered(a->Name());
        if (attribute == "x")
            x = integerValue(a->Value());
        else if (attribute == "y")
            y = integerValue(a->Value());
    }
}

f32 KyXMLGUI::readFloatValue(const TiXmlElement* element)
{
    // Only the first attribute counts: <opacity a="1" value="0.5"/> gives 0, not 0.5.
    const TiXmlAttribute* first = element->FirstAttribute();
    if (first && nameIs(first, "value"))
        return decimalValue(first->Value());
    return 0.0f;
}

bool KyXMLGUI::loadNode(TiXmlNode* node, const KyString& parentName)
{
    // A null node is treated as success, so a parent's walk goes on to its next sibling.
    if (!node)
        return true;

    // Text, comments, declarations and the document itself pass the empty
    // name on.
    KyString name;
    TiXmlNode* walked = node;
    if (TiXmlElement* element = node->ToElement()) {
        const KyString tag = tagOf(element);
        if (!fullName(element, tag, parentName, name)) {
            m_longName = element;
            return false;
        }
        // The builder may return null (a platform filtered out), which skips this element's
        // children but not its siblings.
        walked = loadElement(element, tag, name);
    }
    if (!walked)
        return true;
    for (TiXmlNode* child = walked->FirstChild(); child; child = child->NextSibling()) {
        // A refused name anywhere below stops the whole walk, including the siblings not yet
        // visited.
        if (!loadNode(child, name))
            return false;
    }
    return true;
}

const KyXMLGUI::Element* KyXMLGUI::elements(u32& count)
{
    // Each list of child tags ends in nullptr, which isBuilderChild relies on to stop.
    static const char* const sprite[] = {"scalecenter", nullptr};
    static const char* const button[] = {"leftmargin", "rightmargin", "bottommargin", "topmargin", "scalecenter",
                                         nullptr};
    static const char* const checkBox[] = {"leftmargin", "rightmargin", "bottommargin", "topmargin", nullptr};
    static const char* const movement2[] = {"duration",  "positionx", "positiony",  "positionz",
                                            "rotationz", "opacity",   "scalexy",    "startvalue",
                                            "endvalue",  "interpolation", nullptr};
    static const char* const movement3[] = {"duration",  "positionx", "positiony", "positionz",     "rotationz",
                                            "opacity",   "scalexy",   "endvalue",  "interpolation", nullptr};
    static const char* const soundPlayer[] = {"playbutton", "stopbutton", nullptr};
    static const char* const none[] = {nullptr};
    // Each row gives a lowered tag, its role, the member that builds it (for objects), the number
    // of file attributes it reads with their kinds, and the child tags it takes. element() scans
    // the rows in order, so the first row with a tag wins.
    static const Element table[] = {
        {"platform", RolePlatform, nullptr, 0, {}, none},
        {"group", RoleGroup, nullptr, 0, {}, none},
        {"sprite", RoleObject, &KyXMLGUI::loadSprite, 1, {{"file", FileTexture, false}}, sprite},
        {"button", RoleObject, &KyXMLGUI::loadButton, 0, {}, none},
        {"sprite_button",
         RoleObject,
         &KyXMLGUI::loadSpriteButton,
         4,
         {{"up_file", FileTexture, true},
          {"down_file", FileTexture, true},
          {"disable_file", FileTexture, true},
          {"text", FileFont, true}},
         button},
        {"sprite_button2",
         RoleObject,
         &KyXMLGUI::loadSpriteButton2,
         4,
         {{"up_file", FileTexture, true},
          {"down_file", FileTexture, true},
          {"disable_file", FileTexture, true},
          {"text", FileFont, true}},
         button},
        // Its looks are made as it is built, from whatever its files give.
        {"check_box",
         RoleObject,
         &KyXMLGUI::loadCheckBox,
         4,
         {{"active_file", FileBuiltPicture, false},
          {"unactive_file", FileBuiltPicture, false},
          {"disable_active_file", FileBuiltPicture, false},
          {"disable_unactive_file", FileBuiltPicture, false}},
         checkBox},
        {"music", RoleObject, &KyXMLGUI::loadMusic, 1, {{"file", FileMusic, false}}, none},
        {"sfx", RoleObject, &KyXMLGUI::loadSFX, 1, {{"file", FileSound, false}}, none},
        {"value", RoleObject, &KyXMLGUI::loadValue, 0, {}, none},
        {"img", RoleObject, &KyXMLGUI::loadImage, 1, {{"file", FileImage, false}}, none},
        {"kyvideoplayer",
         RoleObject,
         &KyXMLGUI::loadVideoPlayer,
         2,
         {{"video_file", FileVideo, false}, {"audio_file", FileSound, true}},
         none},
        {"movement2", RoleObject, &KyXMLGUI::loadMovement2, 0, {}, movement2},
        {"movement3", RoleObject, &KyXMLGUI::loadMovement3, 0, {}, movement3},
        // Its buttons read their pictures from its children, as sprite
        // buttons do; its sound says enough of what it reads.
        {"kysoundplayer", RoleObject, &KyXMLGUI::loadSoundPlayer, 1, {{"audio_file", FileSound, false}},
         soundPlayer},
        // Its content is rich text, printed with fonts.
        {"text2", RoleObject, &KyXMLGUI::loadText, 1, {{nullptr, FileFont, false}}, none},
        {"position", RoleProperty, nullptr, 0, {}, none},
        {"size", RoleProperty, nullptr, 0, {}, none},
        {"scale", RoleProperty, nullptr, 0, {}, none},
        {"rotate", RoleProperty, nullptr, 0, {}, none},
        {"opacity", RoleProperty, nullptr, 0, {}, none},
        {"margin", RoleProperty, nullptr, 0, {}, none},
        {"rect", RoleProperty, nullptr, 0, {}, none},
        // The button of the last video player, its picture read as written.
        {"videoplayerbutton", RoleVideoButton, nullptr, 1, {{"file", FileBuiltPicture, false}}, none},
    };
    // The count is worked out from the array itself, so a row added to the table is found without
    // any other change.
    count = u32(sizeof(table) / sizeof(table[0]));
    return table;
}

const KyXMLGUI::Element* KyXMLGUI::element(const KyString& tag)
{
    u32 count = 0;
    const Element* table = elements(count);
    for (u32 i = 0; i < count; ++i) {
        // A linear scan that compares the tag exactly, so the caller must pass a lowered tag, as
        // tagOf gives.
        if (tag == table[i].tag)
            return &table[i];
    }
    return nullptr;
}

bool KyXMLGUI::isBuilderChild(const KyString& tag)
{
    u32 count = 0;
    const Element* table = elements(count);
    for (u32 i = 0; i < count; ++i) {
        // True if the tag is listed as the child of any element: "duration" is, but "position" is
        // not, since only "positionx" and the other axes are listed.
        for (const char* const* child = table[i].children; *child; ++child) {
            if (tag == *child)
                return true;
        }
    }
    return false;
}

TiXmlNode* KyXMLGUI::loadElement(TiXmlElement* element, const KyString& tag, const KyString& name)
{
    // Builders, groups and properties still return the element, so loadNode walks their children
    // too, under the element's full name.
    const Element* handled = KyXMLGUI::element(tag);
    // Any other element is a container: only its children are walked.
    if (!handled)
        return element;
    switch (handled->role) {
    case RolePlatform:
        return filterPlatform(element, element);
    case RoleGroup:
        loadGroup(element);
        break;
    case RoleObject:
        (this->*handled->build)(element, name);
        break;
    case RoleProperty:
        applyProperty(tag, element);
        break;
    case RoleVideoButton:
        loadVideoPlayerButton(element);
        break;
    }
    return element;
}

TiXmlNode* KyXMLGUI::filterPlatform(TiXmlElement* element, TiXmlNode* node)
{
    // Only the first "type" attribute decides. An element with no "type" keeps its content.
    for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
        if (!nameIs(a, "type"))
            continue;
        const char* type = a->Value();
        // An empty type, or one equal to the accepted platform name exactly, in its case, keeps
        // the content.
        if (type[0] == '\0' || std::strcmp(type, "iPhone") == 0)
            return node;
        // Another platform: only this element's own content is skipped.
        return nullptr;
    }
    return node;
}

void KyXMLGUI::loadGroup(TiXmlElement* element)
{
    KyString group;
    // The last "name" attribute, in any case, wins. A group with none adds an empty string.
    for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
        if (nameIs(a, "name"))
            group = a->Value();
    }
    // lastKind is left alone, so a property after a group still applies to the widget built before
    // it.
    groups.pushBack(group);
}

void KyXMLGUI::loadMusic(TiXmlElement* element, const KyString& name)
{
    KyString file;
    // Music repeats unless a "repeat" attribute reads as 0 or less.
    bool repeat = true;
    for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
        KyString attribute = lowered(a->Name());
        if (attribute == "file")
            file = a->Value();
        else if (attribute == "repeat")
            repeat = flagValue(a->Value());
    }
    KyMusic* music = new KyMusic;
    music->Repeat(repeat);
    // load is called even when no "file" attribute was given, in which case it gets an empty path.
    music->load(file);
    musics.insert(name, music);
    lastKind = KindMusic;
}

void KyXMLGUI::loadSFX(TiXmlElement* element, const KyString& name)
{
    KySFX* sfx = new KySFX;
    for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
        // Each "file"-named attribute in any case calls Load again on the same effect, so the last
        // one given is loaded last.
        if (nameIs(a, "file"))
            sfx->Load(KyString(a->Value()));
        // "repeat" is accepted; a one-shot effect has nothing to repeat.
    }
    sfxs.insert(name, sfx);
    lastKind = KindSFX;
}

void KyXMLGUI::loadValue(TiXmlElement* element, const KyString& name)
{
    KyString* text = new KyString;
    for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
        if (nameIs(a, "value"))
            *text = a->Value();
    }
    // The string is owned through this map and deleted directly in unload, not queued.
    values.insert(name, text);
    lastKind = KindValue;
}

void KyXMLGUI::loadImage(TiXmlElement* element, const KyString& name)
{
    // Cleared first, so the properties after an img never reach the widget built before it, even
    // when no image loads.
    lastKind = KindNone;
    for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
        if (!nameIs(a, "file"))
            continue;
        // The image is shared through the resource manager's reference count; clearing images in
        // unload only drops this reference.
        KyIntrusivePtr<KyImg> image =
            KySingleton<KyResourceManager>::instance()->getOrLoad<KyImg>(KyPath(a->Value()));
        // A file that gives no image registers nothing.
        lastKind = image ? KindImage : KindNone;
        if (image)
            images.insert(name, image);
    }
}

void KyXMLGUI::loadMovement2(TiXmlElement* element, const KyString& name)
{
    // lastWidget has no case for movements, so the properties after a movement element are
    // ignored.
    lastKind = KindMovement2;
    KyMovement2* movement = new KyMovement2;
    movement->loadXml(element);
    movements2.insert(name, movement);
}

void KyXMLGUI::loadMovement3(TiXmlElement* element, const KyString& name)
{
    lastKind = KindMovement3;
    KyMovement3* movement = new KyMovement3;
    movement->loadXml(element);
    movements3.insert(name, movement);
}

void KyXMLGUI::loadSprite(TiXmlElement* element, const KyString& name)
{
    lastKind = KindSprite;
    KySprite* sprite = new KySprite(KySingleton<KyScreen>::instance());
    // The interface file's folder is handed over with the element, since the sprite's file
    // attributes are given relative to it.
    sprite->loadFromXml(element, folder);
    sprite->setParent(this);
    sprites.insert(name, sprite);
}

void KyXMLGUI::loadButton(TiXmlElement* element, const KyString& name)
{
    KyButton* button = new KyButton;
    for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
        KyString attribute = lowered(a->Name());
        if (attribute == "enable") {
            bool active = flagValue(a->Value());
            // "enable" sets whether the button is active, while "visible" below is passed to
            // setEnable; later attributes overwrite earlier ones.
            button->active = active;
            // An inactive button lets go of what it was holding.
            if (!active)
                button->clearTouches();
        } else if (attribute == "visible") {
            button->setEnable(flagValue(a->Value()));
        }
    }
    // Every widget is parented to the interface; queueWidget clears that link before deletion.
    button->setParent(this);
    buttons.insert(name, button);
    lastKind = KindButton;
}

void KyXMLGUI::loadSpriteButton(TiXmlElement* element, const KyString& name)
{
    lastKind = KindSpriteButton;
    KySpriteButton* button = new KySpriteButton;
    button->loadFromXml(element, folder);
    button->setParent(this);
    spriteButtons.insert(name, button);
}

void KyXMLGUI::loadSpriteButton2(TiXmlElement* element, const KyString& name)
{
    lastKind = KindSpriteButton2;
    KySpriteButton2* button = new KySpriteButton2;
    button->loadFromXml(element, folder);
    button->setParent(this);
    spriteButtons2.insert(name, button);
}

void KyXMLGUI::loadCheckBox(TiXmlElement* element, const KyString& name)
{
    KyCheckBox* checkBox = new KyCheckBox;
    checkBox->loadFromXml(element);
    checkBox->setParent(this);
    checkBoxes.insert(name, checkBox);
    lastKind = KindCheckBox;
}

void KyXMLGUI::loadVideoPlayer(TiXmlElement* element, const KyString& name)
{
    KyVideoPlayer* player = new KyVideoPlayer;
    for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
        KyString attribute = lowered(a->Name());
        if (attribute == "video_file")
            player->load(KyString(a->Value()));
        else if (attribute == "audio_file")
            player->setSoundTrack(KyString(a->Value()));
        // "show_first_frame" is accepted and changes nothing: a loaded player
        // shows its black picture until the first click.
    }
    player->setParent(this);
    videoPlayers.insert(name, player);
    lastKind = KindVideoPlayer;
}

void KyXMLGUI::loadSoundPlayer(TiXmlElement* element, const KyString& name)
{
    lastKind = KindSoundPlayer;
    KySoundPlayer* player = new KySoundPlayer;
    player->loadFromXml(element);
    player->setParent(this);
    soundPlayers.insert(name, player);
}

void KyXMLGUI::loadText(TiXmlElement* element, const KyString& name)
{
    lastKind = KindText;
    KyText2* text = new KyText2;
    text->loadFromXml(element);
    text->setParent(this);
    texts.insert(name, text);
}

void KyXMLGUI::loadVideoPlayerButton(TiXmlElement* element)
{
    // The player belongs to the most recent kyvideoplayer entry, whatever was built after it.
    // lastKind is left unchanged here.
    KyVideoPlayer* player = lastValue(videoPlayers);
    if (!player) {
        logPrint("[KyXMLGUI::Load] videoplayerbutton without a kyvideoplayer before it: ignored\n");
        return;
    }
    KyString file;
    f32 x = 0.0f;
    f32 y = 0.0f;
    for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
        KyString attribute = lowered(a->Name());
        if (attribute == "file")
            file = a->Value();
        else if (attribute == "x")
            x = decimalValue(a->Value());
        else if (attribute == "y")
            y = decimalValue(a->Value());
    }
    KySpriteButton* button = new KySpriteButton;
    // Only the up picture is given, so the down and disabled pictures are empty.
    button->load(file, KyString(), KyString());
    button->setPosition(KyVector3f32(x, y, 0.0f));
    player->setButton(button);
    // For a player named "menu.intro" the button is registered as "menu.intro.exitButton" among
    // the sprite buttons, so unload queues it with them.
    KyString key(*lastKey(videoPlayers));
    key += ".exitButton";
    spriteButtons.insert(key, button);
}

void KyXMLGUI::queueWidget(Ky3DObject* widget)
{
    // The interface may be destroyed before the deletion pass (unload runs
    // from its destructor); a widget still moved by a running movement in
    // the meantime must not reach it through its parent link.
    widget->setParent(nullptr);
    KyDeferredDeletion::deleteLater(widget);
}

Ky3DObject* KyXMLGUI::lastWidget()
{
    // Kinds without a widget here (music, sfx, value, image, movements, sound player, none) give
    // null, and applyProperty then ignores the element.
    switch (lastKind) {
    case KindSprite:
        return lastValue(sprites);
    case KindButton: {
        KyButton* button = lastValue(buttons);
        // The button is converted to its Ky3DObject base explicitly. A null entry stays null
        // rather than going through the conversion.
        return button ? static_cast<Ky3DObject*>(button) : nullptr;
    }
    case KindSpriteButton:
        return lastValue(spriteButtons);
    case KindSpriteButton2:
        return lastValue(spriteButtons2);
    case KindCheckBox:
        return lastValue(checkBoxes);
    case KindVideoPlayer:
        return lastValue(videoPlayers);
    case KindText:
        return lastValue(texts);
    default:
        return nullptr;
    }
}

void KyXMLGUI::applyProperty(const KyString& tag, TiXmlElement* element)
{
    Ky3DObject* target = lastWidget();
    if (!target)
        return;
    // Position applies to any widget, including texts and video players. Size and scale also need
    // sized, and rotation and opacity need placed.
    bool placed = lastKind == KindSprite || lastKind == KindButton || lastKind == KindSpriteButton ||
                  lastKind == KindSpriteButton2 || lastKind == KindCheckBox;
    bool sized = placed || lastKind == KindVideoPlayer;

    if (tag == "position") {
        target->setPosition(readVector3(element));
    } else if (tag == "size") {
        if (sized)
            target->setSize(readVector3(element));
    } else if (tag == "scale") {
        if (sized)
            target->setScale(readVector3(element));
    } else if (tag == "rotate") {
        if (placed)
            target->setRotation(readFloatValue(element));
    } else if (tag == "opacity") {
        if (placed)
            target->setOpacity(readFloatValue(element));
    } else if (tag == "margin") {
        // The margins take x and y of the element; z is read but unused.
        KyVector3f32 m = readVector3(element);
        if (lastKind == KindSpriteButton)
            lastValue(spriteButtons)->setMargins(m.x, m.y);
        else if (lastKind == KindSpriteButton2)
            lastValue(spriteButtons2)->setMargins(m.x, m.y);
        else if (lastKind == KindCheckBox)
            lastValue(checkBoxes)->setMargins(m.x, m.y);
    } else if (tag == "rect") {
        if (lastKind == KindText) {
            s32 width = 0;
            s32 height = 0;
            // x is read as the box width and y as its height, both as whole numbers.
            readIntPair(element, width, height);
            lastValue(texts)->setTextBox(width, height);
        }
    }
}

void KyXMLGUI::unload()
{
    // Each registry is walked from its first entry to its last, in this
    // order; the objects stay alive until the end of the frame.
    for (KyMap<KyString, KySprite*>::iterator it = sprites.begin(); it != sprites.end(); ++it) {
        // Hidden before queuing, so the widget is not drawn for the rest of the frame while it
        // waits for the deletion pass.
        it->value->setVisible(false);
        queueWidget(it->value);
    }
    for (KyMap<KyString, KyButton*>::iterator it = buttons.begin(); it != buttons.end(); ++it) {
        it->value->setEnable(false);
        queueWidget(it->value);
    }
    for (KyMap<KyString, KySpriteButton*>::iterator it = spriteButtons.begin(); it != spriteButtons.end();
         ++it) {
        // Disables the embedded button and hides every picture and the label.
        it->value->setVisible(false);
        queueWidget(it->value);
    }
    for (KyMap<KyString, KySpriteButton2*>::iterator it = spriteButtons2.begin();
         it != spriteButtons2.end(); ++it) {
        it->value->setVisible(false);
        queueWidget(it->value);
    }
    for (KyMap<KyString, KyCheckBox*>::iterator it = checkBoxes.begin(); it != checkBoxes.end(); ++it) {
        // Disables the embedded button; the looks follow: all hidden.
        it->value->setVisible(false);
        queueWidget(it->value);
    }
    for (KyMap<KyString, KyMusic*>::iterator it = musics.begin(); it != musics.end(); ++it)
        KyDeferredDeletion::deleteLater(it->value);
    for (KyMap<KyString, KySFX*>::iterator it = sfxs.begin(); it != sfxs.end(); ++it)
        KyDeferredDeletion::deleteLater(it->value);
    for (KyMap<KyString, KyString*>::iterator it = values.begin(); it != values.end(); ++it)
        delete it->value;
    for (KyMap<KyString, KyMovement2*>::iterator it = movements2.begin(); it != movements2.end(); ++it)
        KyDeferredDeletion::deleteLater(it->value);
    for (KyMap<KyString, KyMovement3*>::iterator it = movements3.begin(); it != movements3.end(); ++it)
        KyDeferredDeletion::deleteLater(it->value);
    // The players are hidden and disabled too, so that nothing of the
    // screen left is drawn or clicked in the rest of the frame.
    for (KyMap<KyString, KyVideoPlayer*>::iterator it = videoPlayers.begin(); it != videoPlayers.end();
         ++it) {
        it->value->video.sprite.setVisible(false);
        it->value->clickButton.setEnable(false);
        queueWidget(it->value);
    }
    for (KyMap<KyString, KySoundPlayer*>::iterator it = soundPlayers.begin(); it != soundPlayers.end();
         ++it) {
        it->value->playButton.setVisible(false);
        it->value->stopButton.setVisible(false);
        queueWidget(it->value);
    }
    for (KyMap<KyString, KyText2*>::iterator it = texts.begin(); it != texts.end(); ++it) {
        it->value->setVisible(false);
        queueWidget(it->value);
    }

    // Emptied only after every object has been queued, so a second unload finds nothing to queue
    // twice.
    groups.clear();
    sprites.clear();
    buttons.clear();
    spriteButtons.clear();
    spriteButtons2.clear();
    checkBoxes.clear();
    musics.clear();
    sfxs.clear();
    values.clear();
    images.clear();
    movements2.clear();
    movements3.clear();
    videoPlayers.clear();
    soundPlayers.clear();
    texts.clear();
}
