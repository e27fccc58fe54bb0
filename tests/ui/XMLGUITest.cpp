/*
 * Loads interface XML through KyXMLGUI from files a test writes into a throw-away working folder,
 * then checks what the loader built: the per-kind registries and their dotted names, platform
 * filtering, property elements applied to the object built last, language-folder lookup, failure
 * logging and unloading. The XMLGUI fixture's loadText writes a file and loads it by the same
 * relative path, and its helpers read registry keys in order and values by name. Unload only hides
 * widgets and queues them, so teardown unloads first and then runs KyDeferredDeletion's pass,
 * which destroys them before the next test. Several tests capture stdout to compare the loader's
 * exact log lines.
 */
#include "core/KyCore.h"
#include "core/KySingleton.h"
#include "media/KyMusic.h"
#include "media/KySFX.h"
#include "ui/KyButton.h"
#include "ui/KyMovement2.h"
#include "ui/KyMovement3.h"
#include "ui/KySprite.h"
#include "ui/KySpriteButton.h"
#include "ui/KyText2.h"
#include "ui/KyDeferredDeletion.h"
#include "ui/KyXMLGUI.h"

#include "platform/KyImgInput.h"
#include "tests/support/GLTestContext.h"
#include "tests/support/StdoutCapture.h"
#include "tests/support/UserDataSandbox.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// Every test runs in a throw-away working folder; interface files are
// written there by the test itself.
class XMLGUI : public ::testing::Test {
protected:
    // The order matters: unload hands the built objects to the deferred-deletion queue, so the
    // pass has to run after it, or this test's widgets would still be pending when the next test
    // starts.
    void TearDown() override
    {
        gui.unload();
        KyDeferredDeletion::deletePending();
    }

    // The file is written and loaded by the same relative path, so with the default path the
    // loaded folder is "Menus/"; the result is Load's own.
    bool loadText(const std::string& xml, const std::string& path = "Menus/test.xml")
    {
        sandbox.work().writeFile(path, xml);
        return gui.Load(path.c_str());
    }

    // The keys of a registry, in insertion order.
    template <class V>
    static std::vector<std::string> keys(const KyMap<KyString, V>& map)
    {
        std::vector<std::string> out;
        // Walks the registry with its own iterator, so a test's expected list must match both the
        // names and their order, e.g. elements in document order.
        for (typename KyMap<KyString, V>::iterator it = map.begin(); it != map.end(); ++it)
            out.push_back(it->key.c_str());
        return out;
    }

    std::string valueOf(const char* name)
    {
        KyString* text = gui.value(name);
        return text ? std::string(text->c_str()) : std::string("<none>");
    }

    // Each test's XML files and pictures are written through work() into this sandbox's folder.
    UserDataSandbox sandbox;
    // Declared after the sandbox, so it is destroyed first; it is also the 3D parent of the
    // objects it builds.
    KyXMLGUI gui;
};

// Expected key lists are compared whole, so an extra, missing or reordered name fails.
typedef std::vector<std::string> Names;

} // namespace

TEST_F(XMLGUI, NamesJoinTheNamesOfEnclosingElements)
{
    ASSERT_TRUE(loadText("<?xml version=\"1.0\"?>\n"
                         "<!-- names -->\n"
                         "<screen name=\"menu\">\n"
                         "  <value name=\"title\" value=\"Hello\"/>\n"
                         "  <sprite name=\"bg\"/>\n"
                         "  <holder>\n"
                         "    <sprite name=\"bg\"/>\n"
                         "    <value name=\"inner\" value=\"1\"/>\n"
                         "  </holder>\n"
                         "  <sprite><sprite name=\"child\"/></sprite>\n"
                         "  <button><value name=\"kept\" value=\"2\"/></button>\n"
                         "  <group name=\"opts\" NAME=\"more\"><value name=\"v\" Value=\"3\"/></group>\n"
                         "  <value NAME=\"upper\" value=\"4\"/>\n"
                         "  <value name=\"dup\" value=\"first\"/><value name=\"dup\" value=\"second\"/>\n"
                         "</screen>\n"
                         "<value name=\"top\"/>\n"));
    EXPECT_TRUE(gui.isLoaded());
    EXPECT_EQ("Menus/", std::string(gui.loadedFolder().c_str()));

    EXPECT_EQ("Hello", valueOf("menu.title"));
    // An unnamed element of another name still adds a dotted part.
    EXPECT_EQ("1", valueOf("menu..inner"));
    // Traced: the first bg sits directly in menu, giving menu.bg; the one in holder gets menu..bg
    // because holder adds an empty part; the unnamed sprite registers as "menu." and its named
    // child as menu..child.
    EXPECT_EQ(Names({"menu.bg", "menu..bg", "menu.", "menu..child"}), keys(gui.spriteMap()));
    // A button without a name keeps its parent's name and passes it on.
    EXPECT_EQ(Names({"menu"}), keys(gui.buttonMap()));
    EXPECT_EQ("2", valueOf("menu.kept"));
    // A group takes its last name attribute for the list, every one for the path.
    ASSERT_EQ(1u, gui.groupNames().count());
    EXPECT_EQ("more", std::string(gui.groupNames().begin()->c_str()));
    EXPECT_EQ("3", valueOf("menu.opts.more.v"));
    EXPECT_EQ("4", valueOf("menu.upper"));
    // With a repeated name the first registration stays; the later value does not replace it.
    EXPECT_EQ("first", valueOf("menu.dup"));
    // A value element without a value attribute still registers, with empty text.
    EXPECT_EQ("", valueOf("top"));
    EXPECT_EQ(gui.sprite("menu.bg"), gui.spriteMap().begin()->value);
    // Lookups are case-sensitive: a name differing only in case finds nothing.
    EXPECT_EQ(nullptr, gui.sprite("menu.BG"));
    EXPECT_EQ(nullptr, gui.value("Menu.title"));
}

TEST_F(XMLGUI, ElementNamesInAnyCaseButOnlyLowerCaseNamesASprite)
{
    // The element kinds and the value's Name and VALUE attributes are matched in any case here.
    ASSERT_TRUE(loadText("<Group name=\"g\"><SPRITE NAME=\"big\"/><Value Name=\"v\" VALUE=\"x\"/></Group>"));
    // The sprite is built, but its registry name ignores NAME.
    EXPECT_EQ(Names({"g."}), keys(gui.spriteMap()));
    EXPECT_EQ("x", valueOf("g.v"));
}

TEST_F(XMLGUI, PlatformFilterSkipsOnlyTheContentOfOtherPlatforms)
{
    // Traced: PC and lowercase iphone contents are skipped; iPhone, an empty type and no type at
    // all are built; with two type attributes the first, iPhone, decides, and the named platform
    // adds "p" to the path.
    ASSERT_TRUE(loadText("<ui>\n"
                         "  <platform type=\"PC\"><value name=\"pc\" value=\"1\"/></platform>\n"
                         "  <value name=\"afterPc\" value=\"1\"/>\n"
                         "  <platform type=\"iphone\"><value name=\"small\" value=\"1\"/></platform>\n"
                         "  <holder><value name=\"nested\" value=\"1\"/></holder>\n"
                         "  <platform type=\"iPhone\"><value name=\"phone\" value=\"1\"/></platform>\n"
                         "  <platform TYPE=\"\"><value name=\"empty\" value=\"1\"/></platform>\n"
                         "  <platform><value name=\"none\" value=\"1\"/></platform>\n"
                         "  <platform name=\"p\" type=\"iPhone\" Type=\"PC\"><value name=\"firstType\" value=\"1\"/></platform>\n"
                         "</ui>"));
    // A top-level element without a name passes the empty name on.
    EXPECT_EQ(Names({"afterPc", "nested", "phone", "empty", "none", "p.firstType"}), keys(gui.valueMap()));
    // Nothing after a skipped platform element is built twice.
    EXPECT_EQ(6u, gui.valueMap().count());
}

TEST_F(XMLGUI, PropertiesChangeTheObjectBuiltLast)
{
    // The position before any object and the one after music are stray; neither may change sprite
    // a or b, which the checks below confirm.
    ASSERT_TRUE(loadText("<ui>\n"
                         "  <position x=\"9\" y=\"9\"/>\n"
                         "  <sprite name=\"a\">\n"
                         "    <position X=\"10\" y=\"20.5\" z=\"3\"/>\n"
                         "    <size x=\"64\" y=\"32\"/>\n"
                         "    <scale x=\"2\"/>\n"
                         "    <rotate VALUE=\"45\"/>\n"
                         "    <opacity value=\"0.5\"/>\n"
                         "  </sprite>\n"
                         "  <sprite name=\"b\">\n"
                         "    <opacity name=\"o\" value=\"0.5\"/>\n"
                         "    <rotate/>\n"
                         "    <sprite name=\"c\"/>\n"
                         "    <position x=\"7\"/>\n"
                         "  </sprite>\n"
                         "  <button name=\"ok\"><position x=\"1\" y=\"2\"/><size x=\"30\" y=\"40\"/></button>\n"
                         "  <music name=\"m\"/>\n"
                         "  <position x=\"99\"/>\n"
                         "</ui>"));
    KySprite* a = gui.sprite("a");
    ASSERT_NE(nullptr, a);
    // X in upper case is read, y keeps its fraction and z is taken as given.
    EXPECT_EQ(KyVector3f32(10.0f, 20.5f, 3.0f), a->position());
    EXPECT_EQ(KyVector3f32(64.0f, 32.0f, 0.0f), a->size());
    // Absent components are 0, not 1.
    EXPECT_EQ(KyVector3f32(2.0f, 0.0f, 0.0f), a->scale());
    // rotate reads its VALUE attribute whatever the case of its name.
    EXPECT_FLOAT_EQ(45.0f, a->rotation());
    EXPECT_FLOAT_EQ(0.5f, a->opacity());

    KySprite* b = gui.sprite("b");
    ASSERT_NE(nullptr, b);
    // The first attribute is not "value": 0.
    EXPECT_FLOAT_EQ(0.0f, b->opacity());
    // An empty rotate element sets 0.
    EXPECT_FLOAT_EQ(0.0f, b->rotation());
    // A nested object becomes the target of what follows it.
    EXPECT_EQ(KyVector3f32(7.0f, 0.0f, 0.0f), gui.sprite("b.c")->position());

    KyButton* ok = gui.button("ok");
    ASSERT_NE(nullptr, ok);
    // Read through the Ky3DObject base, which holds the position and size the property elements
    // set on a button.
    Ky3DObject* okObject = ok;
    EXPECT_EQ(KyVector3f32(1.0f, 2.0f, 0.0f), okObject->position());
    EXPECT_EQ(KyVector3f32(30.0f, 40.0f, 0.0f), okObject->size());
}

TEST_F(XMLGUI, ButtonsReactOnlyWhenMadeVisible)
{
    // Enabling follows visible read as a number: 1 enables; a missing attribute or "true" leaves
    // the button disabled.
    ASSERT_TRUE(loadText("<ui><button name=\"hidden\"/><button name=\"shown\" visible=\"1\"/>"
                         "<button name=\"yes\" visible=\"true\" enable=\"0\"/></ui>"));
    EXPECT_FALSE(gui.button("hidden")->isEnabled());
    EXPECT_TRUE(gui.button("shown")->isEnabled());
    // "true" is not a number: false.
    EXPECT_FALSE(gui.button("yes")->isEnabled());
}

TEST_F(XMLGUI, SoundsValuesImagesAndMovements)
{
    // Music repeats unless repeat is 0; FILE in upper case is still read as the file.
    ASSERT_TRUE(loadText("<ui name=\"s\">\n"
                         "  <music name=\"once\" file=\"Sounds/theme.ogg\" repeat=\"0\"/>\n"
                         "  <music name=\"loop\" FILE=\"Sounds/loop.ogg\"/>\n"
                         "  <sfx name=\"click\" file=\"Sounds/click.wav\" repeat=\"3\"/>\n"
                         "  <img name=\"missing\" file=\"Images/none.png\"/>\n"
                         "  <movement2 name=\"slide\"><Duration>1000</Duration>\n"
                         "    <PositionX><StartValue>5</StartValue><EndValue>100</EndValue>"
                         "<Interpolation>0,1</Interpolation></PositionX></movement2>\n"
                         "  <movement3 name=\"nudge\"><Duration>250</Duration>\n"
                         "    <Opacity><EndValue>-1</EndValue><Interpolation>0,1</Interpolation></Opacity></movement3>\n"
                         "</ui>"));
    ASSERT_EQ(Names({"s.once", "s.loop"}), keys(gui.musicMap()));
    KyMusic* once = gui.musicMap().begin()->value;
    EXPECT_FALSE(once->repeat());
    EXPECT_STREQ("Sounds/theme.ogg", once->requestedPath().c_str());
    // The entry before the tail node is the last one added, so the tail node lies past the last
    // entry.
    KyMusic* loop = gui.musicMap().entries().tailNode()->prev->value.value;
    EXPECT_TRUE(loop->repeat());
    EXPECT_STREQ("Sounds/loop.ogg", loop->requestedPath().c_str());

    ASSERT_EQ(Names({"s.click"}), keys(gui.sfxMap()));
    // An sfx's name is the file it was given.
    EXPECT_STREQ("Sounds/click.wav", gui.sfxMap().begin()->value->name().c_str());
    // An image file that gives no image registers nothing.
    EXPECT_TRUE(gui.imageMap().isEmpty());

    ASSERT_EQ(Names({"s.slide"}), keys(gui.movement2Map()));
    KyMovement2* slide = gui.movement2Map().begin()->value;
    // The Duration child's text becomes the movement's duration.
    EXPECT_DOUBLE_EQ(1000.0, slide->duration);
    // StartValue and EndValue of a channel element fill the matching channel slot.
    EXPECT_DOUBLE_EQ(5.0, slide->channels[KyMovementShared::PositionX].startValue);
    EXPECT_DOUBLE_EQ(100.0, slide->channels[KyMovementShared::PositionX].endValue);
    ASSERT_EQ(Names({"s.nudge"}), keys(gui.movement3Map()));
    EXPECT_DOUBLE_EQ(250.0, gui.movement3Map().begin()->value->duration);
    // The last element built, the ui's final child, is the movement3.
    EXPECT_EQ(u32(KyXMLGUI::KindMovement3), gui.lastKindHandled());
}

TEST_F(XMLGUI, FindsTheFileInTheLanguageFolders)
{
    KyCore* core = KySingleton<KyCore>::instance();
    core->setLanguage("fr");
    sandbox.work().writeFile("Menus/fr/a.xml", "<value name=\"lang\" value=\"fr\"/>");
    sandbox.work().writeFile("Menus/en/b.xml", "<value name=\"lang\" value=\"en\"/>");

    // a.xml exists only in the fr folder of the current language; the loaded folder reports that
    // folder.
    ASSERT_TRUE(gui.Load("Menus/a.xml"));
    EXPECT_EQ("fr", valueOf("lang"));
    EXPECT_STREQ("Menus/fr/", gui.loadedFolder().c_str());

    // b.xml is absent from fr and found in the en folder.
    ASSERT_TRUE(gui.Load("Menus/b.xml"));
    EXPECT_EQ("en", valueOf("lang"));
    EXPECT_STREQ("Menus/en/", gui.loadedFolder().c_str());

    // The file beside the request comes first.
    sandbox.work().writeFile("Menus/a.xml", "<value name=\"lang\" value=\"base\"/>");
    ASSERT_TRUE(gui.Load("Menus/a.xml"));
    EXPECT_EQ("base", valueOf("lang"));
    EXPECT_STREQ("Menus/", gui.loadedFolder().c_str());
}

TEST_F(XMLGUI, RecursiveSearchTriesNoLanguageFolderItself)
{
    KyCore* core = KySingleton<KyCore>::instance();
    core->recursiveSearch = 1;
    sandbox.work().writeFile("Menus/en/a.xml", "<value name=\"lang\" value=\"en\"/>");
    // The path stays as asked; the file search of the path resolution finds it.
    ASSERT_TRUE(gui.Load("Menus/a.xml"));
    // The file was found, yet the loaded folder stays the one asked for.
    EXPECT_EQ("en", valueOf("lang"));
    EXPECT_STREQ("Menus/", gui.loadedFolder().c_str());
}

TEST_F(XMLGUI, FailedLoadIsLoggedAndLeavesTheInterfaceEmptyAndNotLoaded)
{
    // A successful load first, so the checks below show a failed load clearing what was there.
    ASSERT_TRUE(loadText("<value name=\"v\" value=\"1\"/><sprite name=\"s\"/>"));
    ASSERT_TRUE(gui.isLoaded());
    std::string log;
    bool result = true;
    {
        StdoutCapture capture;
        // The log names the Menus/en/ candidate, and line and column are 0 since nothing was
        // parsed.
        result = gui.Load("Menus/missing.xml");
        log = capture.text();
    }
    EXPECT_FALSE(result);
    EXPECT_EQ("[KyXMLGUI::Load] file :Menus/en/missing.xml error : Failed to open file ligne : 0 "
              "colonne : 0\n",
              log);
    EXPECT_FALSE(gui.isLoaded());
    EXPECT_EQ(nullptr, gui.value("v"));
    // The earlier value and sprite are gone after the failure.
    EXPECT_EQ(nullptr, gui.sprite("s"));

    // A parse error gives TinyXML's own row and column, both counted from 1.
    sandbox.work().writeFile("Menus/bad.xml", "<ui>\n  <value name=\"v\">\n</ui>\n");
    {
        StdoutCapture capture;
        result = gui.Load("Menus/bad.xml");
        log = capture.text();
    }
    EXPECT_FALSE(result);
    // The mismatched end tag starts the third line.
    EXPECT_EQ("[KyXMLGUI::Load] file :Menus/bad.xml error : Error reading end tag. ligne : 3 colonne : 1\n",
              log);
    EXPECT_FALSE(gui.isLoaded());

    // The same text given in place of a file fails alike, under the path given.
    ASSERT_TRUE(loadText("<value name=\"v\" value=\"1\"/>"));
    {
        StdoutCapture capture;
        // loadText takes the XML text itself and the path to report and resolve against.
        result = gui.loadText(sandbox.work().readFile("Menus/bad.xml"), "Menus/given.xml");
        log = capture.text();
    }
    EXPECT_FALSE(result);
    EXPECT_EQ("[KyXMLGUI::Load] file :Menus/given.xml error : Error reading end tag. ligne : 3 colonne : 1\n",
              log);
    EXPECT_FALSE(gui.isLoaded());
    EXPECT_EQ(nullptr, gui.value("v"));
}

TEST_F(XMLGUI, VideoPlayerButtonNeedsAVideoPlayerBeforeIt)
{
    std::string log;
    {
        StdoutCapture capture;
        // Load still succeeds; only the lone videoplayerbutton is skipped, with a log line.
        EXPECT_TRUE(loadText("<ui name=\"v\"><videoplayerbutton file=\"Images/exit.png\" x=\"1\" y=\"2\"/></ui>"));
        log = capture.text();
    }
    EXPECT_TRUE(gui.spriteButtonMap().isEmpty());
    EXPECT_EQ("[KyXMLGUI::Load] videoplayerbutton without a kyvideoplayer before it: ignored\n", log);
}

TEST_F(XMLGUI, UnloadHidesAndQueuesEverythingForTheNextDeletionPass)
{
    ASSERT_TRUE(loadText("<ui name=\"u\">\n"
                         "  <sprite name=\"s\"><position x=\"1\"/></sprite>\n"
                         "  <button name=\"b\" visible=\"1\"/>\n"
                         "  <music name=\"m\"/><sfx name=\"e\"/><value name=\"v\" value=\"x\"/>\n"
                         "  <movement2 name=\"m2\"/><movement3 name=\"m3\"/>\n"
                         "  <group name=\"g\"/>\n"
                         "</ui>"));
    KySprite* sprite = gui.sprite("u.s");
    KyButton* button = gui.button("u.b");
    ASSERT_NE(nullptr, sprite);
    ASSERT_NE(nullptr, button);
    // Taken as a base, since entries already queued must not count toward this test's six.
    u32 queuedBefore = KyDeferredDeletion::pendingDeletes().count();

    gui.unload();
    // Still alive until the deletion pass: hidden and disabled.
    EXPECT_FALSE(sprite->isVisible());
    EXPECT_FALSE(button->isEnabled());
    // Six new entries, matching the six built object elements; the value and group are only
    // dropped from their lists.
    EXPECT_EQ(queuedBefore + 6, KyDeferredDeletion::pendingDeletes().count());
    EXPECT_EQ(nullptr, gui.sprite("u.s"));
    EXPECT_EQ(nullptr, gui.value("u.v"));
    EXPECT_EQ(0u, gui.groupNames().count());
    // The loaded flag stays until the next Load or reset.
    EXPECT_TRUE(gui.isLoaded());

    // A second unload finds nothing registered and queues nothing more.
    gui.unload();
    EXPECT_EQ(queuedBefore + 6, KyDeferredDeletion::pendingDeletes().count());
    KyDeferredDeletion::deletePending();
    EXPECT_EQ(0u, KyDeferredDeletion::pendingDeletes().count());
    // reset is what clears the loaded flag that unload keeps.
    gui.reset();
    EXPECT_FALSE(gui.isLoaded());
}

TEST_F(XMLGUI, WidgetsOutliveTheirInterfaceUntilTheDeletionPass)
{
    sandbox.work().writeFile("Menus/w.xml", "<ui><sprite name=\"s\"/><button name=\"b\"/><movement2 name=\"m\"/></ui>");
    KySprite* sprite = nullptr;
    KyButton* button = nullptr;
    {
        // Destroyed at the end of this block, while the sprite and button it built stay queued but
        // alive.
        KyXMLGUI local;
        ASSERT_TRUE(local.Load("Menus/w.xml"));
        sprite = local.sprite("s");
        button = local.button("b");
        ASSERT_NE(nullptr, sprite);
        // Both widgets have the interface as their 3D parent while it lives.
        EXPECT_EQ(static_cast<KyI3DObject*>(&local), sprite->parent());
        EXPECT_EQ(static_cast<KyI3DObject*>(&local), static_cast<Ky3DObject*>(button)->parent());
    }
    // The interface is gone; what it built is detached from it, and a move
    // in the rest of the frame does not reach the destroyed interface.
    EXPECT_EQ(nullptr, sprite->parent());
    // With no parent left, the world transform is the sprite's own: its origin lands at (5, 6, 1).
    sprite->setPosition(KyVector3f32(5.0f, 6.0f, 1.0f));
    KyVector3f32 origin = sprite->worldTransformationMatrix().transformPoint(KyVector3f32(0.0f, 0.0f, 0.0f));
    EXPECT_NEAR(5.0f, origin.x, 1e-4f);
    EXPECT_NEAR(1.0f, origin.z, 1e-4f);
    static_cast<Ky3DObject*>(button)->setPosition(KyVector3f32(1.0f, 1.0f, 0.0f));
    // The pass destroys the widgets the destroyed interface left queued.
    KyDeferredDeletion::deletePending();
}

TEST_F(XMLGUI, TextsTakeTheirBoxFromRectAndHideOnUnload)
{
    // The RECT and property elements after caption apply to it, the object built last; plain is
    // built after them.
    ASSERT_TRUE(loadText("<ui name=\"t\">\n"
                         "  <text2 name=\"caption\" visible=\"1\" interline=\"2.5\">Hello<br/>there</text2>\n"
                         "  <RECT X=\"120\" y=\"40\" z=\"9\"/>\n"
                         "  <position x=\"3\" y=\"4\" z=\"1\"/>\n"
                         "  <size x=\"50\"/><scale x=\"3\"/><rotate value=\"30\"/><opacity value=\"0.25\"/>\n"
                         "  <text2 name=\"plain\"/>\n"
                         "</ui>"));
    ASSERT_EQ(Names({"t.caption", "t.plain"}), keys(gui.textMap()));
    KyText2* caption = gui.textMap().begin()->value;
    EXPECT_TRUE(caption->visible());
    EXPECT_FLOAT_EQ(2.5f, caption->interline());
    // The box width and height come from RECT's X and y.
    EXPECT_EQ(120, caption->boxWidth());
    EXPECT_EQ(40, caption->boxHeight());
    EXPECT_EQ(KyVector3f32(3.0f, 4.0f, 1.0f), caption->position());
    // Size, scale, rotation and opacity are not properties of a text.
    EXPECT_EQ(KyVector3f32(0.0f, 0.0f, 0.0f), caption->size());
    EXPECT_EQ(KyVector3f32(1.0f, 1.0f, 1.0f), caption->scale());
    EXPECT_FLOAT_EQ(0.0f, caption->rotation());
    EXPECT_FLOAT_EQ(1.0f, caption->opacity());
    // The text is parented to the interface like sprites and buttons.
    EXPECT_EQ(static_cast<KyI3DObject*>(&gui), caption->parent());
    EXPECT_EQ(u32(KyXMLGUI::KindText), gui.lastKindHandled());

    gui.unload();
    // Unloading hides the text; it stays alive until the pass below.
    EXPECT_FALSE(caption->visible());
    KyDeferredDeletion::deletePending();
}

// A page built as the adverts build theirs, from its text under a limit
// that lets no picture be read (its pictures are read by the workers; one
// that did not read has no texture): the pictures it names that are local
// files are not looked for, on the frame that builds it, in their folder or
// its language folders. The page is whole all the same.
TEST_F(XMLGUI, APageThatMayReadNoPictureLooksForNone)
{
    // A live GL context is needed before pictures are handled.
    GLTestContext gl;
    ASSERT_TRUE(gl.ok());
    KySingleton<KyCore>::instance()->setLanguage("fr");
    sandbox.work().writeFile("Ads/a.png", "a picture");
    sandbox.work().writeFile("Ads/fr/b.png", "a picture");
    sandbox.work().writeFile("Ads/en/c.png", "a picture");
    // Every open of a file in the three folders, as the kernel sees it.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // Watches the picture's own folder and both language folders, where a lookup could open files.
    for (const char* folder : {"Ads", "Ads/fr", "Ads/en"})
        ASSERT_GE(inotify_add_watch(watch, sandbox.work().file(folder).c_str(), IN_OPEN | IN_ACCESS), 0);
    {
        // The limit is in force only while loadText runs, within this block.
        KyImgInput::Limit nothing(0, 0);
        ASSERT_TRUE(gui.loadText("<advert>\n"
                                 "  <sprite name=\"a\" file=\"Ads/a.png\"><position x=\"1\" y=\"2\"/></sprite>\n"
                                 "  <sprite_button name=\"b\" up_file=\"Ads/b.png\" down_file=\"Ads/c.png\"/>\n"
                                 "  <img name=\"c\" file=\"Ads/c.png\"/>\n"
                                 "</advert>\n",
                                 "Ads/index.xml"));
    }
    char events[4096];
    // Any open or read in the watched folders would have queued an event and made this read
    // succeed.
    const ssize_t read = ::read(watch, events, sizeof(events));
    ::close(watch);
    EXPECT_LT(read, 0) << "a picture's folder was looked into";
    EXPECT_NE(nullptr, gui.sprite("a"));
    EXPECT_NE(nullptr, gui.spriteButton("b"));
    // An image held back by the limit still registers, unlike an image file that gives no image.
    EXPECT_EQ(1u, gui.imageMap().count());
}

