/*
 * Tests how resources are named and how the resource manager shares them. A resource made without
 * a path takes the next value of a global counter as a sixteen-digit hex name. getOrLoad lists a
 * loaded resource under the exact text requested and hands back one shared object per path and
 * type; the last reference released unlists and deletes it. The language tests write files into a
 * sandbox and check that a request is met from the current language's folder or the "en" one,
 * while the object keeps the requested path.
 */
#include "core/KyCore.h"
#include "core/KyResource.h"
#include "core/KyResourceManager.h"
#include "core/KySingleton.h"

#include "tests/support/StdoutCapture.h"
#include "tests/support/UserDataSandbox.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// A tiny resource: remembers what it was asked to load and counts live
// objects so tests can see deletions.
class NoteResource : public KyResource {
public:
    // s_live is shared by every test, so a check that it is 0 also needs each NoteResource of
    // earlier tests to be gone.
    NoteResource() { ++s_live; }
    ~NoteResource() override { --s_live; }
    void load(const KyString& path) override
    {
        // Kept apart from path() so a test can see which text load received, e.g. "Data/a.png"
        // rather than the "Data/fr/a.png" candidate found on disk.
        requested = path;
        setPath(path);
    }
    KyString requested;
    static int s_live;
};
int NoteResource::s_live = 0;

class OtherResource : public KyResource {
public:
    void load(const KyString& path) override { setPath(path); }
};

KyResourceManager* manager()
{
    return KySingleton<KyResourceManager>::instance();
}

// Upper case, zero padded: 255 gives "00000000000000FF"; text holds the 16 digits and the
// terminator.
std::string hexName(u64 value)
{
    char text[17];
    std::snprintf(text, sizeof(text), "%016llX", static_cast<unsigned long long>(value));
    return text;
}

} // namespace

TEST(Resource, GeneratedNamesAreSixteenHexDigits)
{
    // Read before constructing: first takes next, second takes next + 1, so the counter stands at
    // next + 2, and generateName then takes next + 2 for first.
    u64 next = KyResource::nameCounter();
    NoteResource first;
    NoteResource second;
    EXPECT_EQ(hexName(next), first.path().c_str());
    EXPECT_EQ(hexName(next + 1), second.path().c_str());
    EXPECT_EQ(16u, first.path().length());
    EXPECT_EQ(next + 2, KyResource::nameCounter());
    first.generateName();
    EXPECT_EQ(hexName(next + 2), first.path().c_str());

    first.setPath("Data/Mixed.PNG");
    first.lowerCasePath();
    EXPECT_STREQ("data/mixed.png", first.path().c_str());
}

TEST(Resource, RequestsShareOneObjectPerExactPath)
{
    UserDataSandbox sandbox;
    sandbox.work().writeFile("Data/a.png", "a");
    // The manager is a singleton that outlives each test, so counts are checked against the number
    // listed at the start, not against zero.
    u32 listed = manager()->count();
    {
        KyIntrusivePtr<NoteResource> one = manager()->getOrLoad<NoteResource>("Data/a.png");
        ASSERT_TRUE(one);
        EXPECT_STREQ("Data/a.png", one->requested.c_str());
        EXPECT_EQ(1u, one->useCount());
        EXPECT_TRUE(manager()->exists("Data/a.png"));

        KyIntrusivePtr<NoteResource> two = manager()->getOrLoad<NoteResource>("Data/a.png");
        EXPECT_EQ(one.get(), two.get());
        EXPECT_EQ(2u, one->useCount());

        // Lookups compare the texts as written.
        KyIntrusivePtr<NoteResource> dotted = manager()->getOrLoad<NoteResource>("./Data/a.png");
        ASSERT_TRUE(dotted);
        EXPECT_NE(one.get(), dotted.get());
        EXPECT_EQ(listed + 2, manager()->count());
        // resources() lists the newest first: dotted was loaded last, so it is at index 0.
        EXPECT_EQ(dotted.get(), manager()->resources()[0]); // newest first
    }
    // The last release unlists and deletes.
    EXPECT_EQ(listed, manager()->count());
    EXPECT_FALSE(manager()->exists("Data/a.png"));
    EXPECT_EQ(0, NoteResource::s_live);

    KyIntrusivePtr<NoteResource> again = manager()->getOrLoad<NoteResource>("Data/a.png");
    EXPECT_TRUE(again);
    EXPECT_EQ(1u, again->useCount());
}

TEST(Resource, LanguageFoldersSatisfyARequest)
{
    UserDataSandbox sandbox;
    // With "fr" set, a.png is met in Data/fr, b.png only in Data/en, c.png in neither, and top.png
    // in fr beside the root.
    KySingleton<KyCore>::instance()->setLanguage("fr");
    sandbox.work().writeFile("Data/fr/a.png", "fr");
    sandbox.work().writeFile("Data/en/b.png", "en");
    sandbox.work().writeFile("fr/top.png", "fr");

    std::string logged;
    {
        StdoutCapture log;
        KyIntrusivePtr<NoteResource> french = manager()->getOrLoad<NoteResource>("Data/a.png");
        KyIntrusivePtr<NoteResource> english = manager()->getOrLoad<NoteResource>("Data/b.png");
        KyIntrusivePtr<NoteResource> none = manager()->getOrLoad<NoteResource>("Data/c.png");
        KyIntrusivePtr<NoteResource> top = manager()->getOrLoad<NoteResource>("top.png");
        ASSERT_TRUE(french);
        ASSERT_TRUE(english);
        EXPECT_FALSE(none);
        ASSERT_TRUE(top);
        // The requested path is loaded and listed, not the candidate found.
        EXPECT_STREQ("Data/a.png", french->requested.c_str());
        EXPECT_STREQ("Data/b.png", english->requested.c_str());
        logged = log.text();
    }
    // The capture stays empty even for the request of c.png that found nothing.
    EXPECT_EQ("", logged);

    KyPath found;
    EXPECT_TRUE(KyResourceManager::findLanguageFile("Data/a.png", &found));
    EXPECT_STREQ("Data/fr/a.png", found.c_str());
    EXPECT_TRUE(KyResourceManager::findLanguageFile("Data/b.png", &found));
    EXPECT_STREQ("Data/en/b.png", found.c_str());
    EXPECT_FALSE(KyResourceManager::findLanguageFile("Data/c.png", &found));
    // On failure findLanguageFile still fills found, here with the "en" candidate.
    EXPECT_STREQ("Data/en/c.png", found.c_str());
    EXPECT_TRUE(KyResourceManager::findLanguageFile("top.png", &found));
    EXPECT_STREQ("fr/top.png", found.c_str());
}

TEST(Resource, RecursiveSearchLoadsWithoutProbing)
{
    UserDataSandbox sandbox;
    // With recursiveSearch set, getOrLoad loads the path although no such file exists in the
    // sandbox.
    KySingleton<KyCore>::instance()->recursiveSearch = 1;
    KyIntrusivePtr<NoteResource> loaded = manager()->getOrLoad<NoteResource>("Data/nowhere.png");
    ASSERT_TRUE(loaded);
    EXPECT_STREQ("Data/nowhere.png", loaded->requested.c_str());
}

TEST(Resource, RequestsNeverMeetAnotherTypeUnderTheSamePath)
{
    UserDataSandbox sandbox;
    sandbox.work().writeFile("Data/a.png", "a");
    KyIntrusivePtr<NoteResource> note = manager()->getOrLoad<NoteResource>("Data/a.png");
    KyIntrusivePtr<OtherResource> other = manager()->getOrLoad<OtherResource>("Data/a.png");
    ASSERT_TRUE(note);
    ASSERT_TRUE(other);
    // Cast to the common base, since pointers to the two unrelated derived types cannot be
    // compared directly.
    EXPECT_NE(static_cast<KyResource*>(note.get()), static_cast<KyResource*>(other.get()));
    EXPECT_EQ(1u, note->useCount());

    // Each type still finds its own, whichever was listed last.
    EXPECT_EQ(note.get(), manager()->getOrLoad<NoteResource>("Data/a.png").get());
    EXPECT_EQ(other.get(), manager()->getOrLoad<OtherResource>("Data/a.png").get());
    EXPECT_EQ(note.get(), manager()->find<NoteResource>("Data/a.png"));
    // other was listed after note, so a lookup by the base type meets other first under the shared
    // path.
    EXPECT_EQ(static_cast<KyResource*>(other.get()), manager()->find<KyResource>("Data/a.png"));
}

TEST(Resource, DestroyedResourcesLeaveTheList)
{
    u32 listed = manager()->count();
    // Made with new and deleted by hand: the destructor alone takes it off the list.
    NoteResource* made = new NoteResource;
    made->setPath("made.png");
    manager()->add(made);
    EXPECT_EQ(listed + 1, manager()->count());
    EXPECT_TRUE(manager()->exists("made.png"));
    delete made;
    EXPECT_EQ(listed, manager()->count());
    EXPECT_FALSE(manager()->exists("made.png"));

    // Copies and assignment keep one count per reference.
    KyIntrusivePtr<NoteResource> a(new NoteResource);
    manager()->add(a.get());
    KyIntrusivePtr<NoteResource> b = a;
    EXPECT_EQ(2u, a->useCount());
    b = a;
    KyIntrusivePtr<NoteResource>& self = a;
    // Assigning a pointer to itself must leave the count at 2, neither releasing nor adding a
    // reference.
    a = self;
    EXPECT_EQ(2u, a->useCount());
    b.reset();
    a.reset();
    EXPECT_EQ(listed, manager()->count());
    EXPECT_EQ(0, NoteResource::s_live);
}

// A lookup finds a listed resource by the path it has now, whatever it had
// when it was listed, and among those of one path the newest of the type.
TEST(Resource, LookupsFollowAListedResourcesPath)
{
    KyIntrusivePtr<NoteResource> first(new NoteResource);
    KyIntrusivePtr<NoteResource> second(new NoteResource);
    KyIntrusivePtr<OtherResource> other(new OtherResource);
    first->setPath("Data/One.png");
    second->setPath("Data/two.png");
    manager()->add(first.get());
    manager()->add(second.get());
    manager()->add(other.get());
    EXPECT_EQ(first.get(), manager()->find<NoteResource>("Data/One.png"));

    // Lookups compare with the path a resource has now, so after lowering, "Data/One.png" finds
    // nothing and "data/one.png" finds first.
    first->lowerCasePath();
    EXPECT_EQ(nullptr, manager()->find<NoteResource>("Data/One.png"));
    EXPECT_FALSE(manager()->exists("Data/One.png"));
    EXPECT_EQ(first.get(), manager()->find<NoteResource>("data/one.png"));

    // Both now under one path: the newest listed comes first.
    first->setPath("Data/two.png");
    other->setPath("Data/two.png");
    // second was listed after first, so it is met first under the shared path; once released,
    // first is met.
    EXPECT_EQ(second.get(), manager()->find<NoteResource>("Data/two.png"));
    EXPECT_EQ(static_cast<KyResource*>(other.get()), manager()->find<KyResource>("Data/two.png"));
    second.reset();
    EXPECT_EQ(first.get(), manager()->find<NoteResource>("Data/two.png"));
    other.reset();
    first.reset();
    EXPECT_FALSE(manager()->exists("Data/two.png"));
    EXPECT_EQ(0, NoteResource::s_live);
}
