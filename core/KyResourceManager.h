#ifndef KY_RESOURCE_MANAGER_H
#define KY_RESOURCE_MANAGER_H

#include "core/KyArray.h"
#include "core/KyCore.h"
#include "core/KyIntrusivePtr.h"
#include "core/KyObject.h"
#include "core/KyPath.h"
#include "core/KyResource.h"
#include "core/KySingleton.h"
#include "core/KyString.h"

#include <functional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// The registry of live resources (KySingleton<KyResourceManager>), newest
// first. It never deletes what it lists: a resource leaves the list on its
// last release or when it is destroyed.
//
// Beside the list, the registry keeps the resources by path text, so that
// a lookup costs the same however many resources are listed (every widget
// of a page looks its pictures' textures up). A listed resource whose path
// changes tells the registry (KyResource::setPath).
//
// Requests go through getOrLoad<T>(path):
//   KyIntrusivePtr<KyImg> image =
//       KySingleton<KyResourceManager>::instance()->getOrLoad<KyImg>("Data/a.png");
class KyResourceManager : public KyObject {
public:
    KyResourceManager();
    // Frees the list only.
    ~KyResourceManager() override;

    // True when a listed resource of any type has exactly this path text.
    bool exists(const KyString& path) const;
    // Lists the resource first.
    void add(KyResource* resource);
    // Unlists the resource (its first entry); nothing when it is not listed.
    void remove(KyResource* resource);

    // The newest listed resource of type T (or derived from it) whose path
    // text equals path byte for byte (case-sensitive, unresolved); null when
    // none. The use count is not changed. Resources of another type listed
    // under the same path are never returned.
    template <class T>
    T* find(const KyString& path) const;

    // The get-or-load rule:
    //  1. a listed T of exactly this path text is shared;
    //  2. otherwise, with the core's recursive search on, or when a T would
    //     read nothing now (T::loadsNothingNow: its file is not looked for,
    //     the look being file work whose answer changes nothing read), a new
    //     T is loaded from path without any existence test;
    //  3. otherwise a new T is loaded from path when path, or its copy in
    //     the current language's folder, or in the "en" folder, exists
    //     (findLanguageFile); the T is listed and returned with use count 1;
    //  4. when no file exists the result is empty; nothing is logged.
    template <class T>
    KyIntrusivePtr<T> getOrLoad(const KyString& path);

    // The language-folder rule shared by every loader: path itself, then
    // directory + language + "/" + file name, then directory + "en/" + file
    // name. Returns whether one of them exists (KyFile::exists); found, when
    // given, receives the first that exists, or the last candidate when none
    // does. The recursive-search flag is the caller's to test.
    static bool findLanguageFile(const KyString& path, KyPath* found = nullptr);

    const KyArray<KyResource*>& resources() const { return m_resources; }
    u32 count() const { return m_resources.count(); }

private:
    KyResourceManager(const KyResourceManager&) = delete;
    KyResourceManager& operator=(const KyResourceManager&) = delete;

    friend class KyResource;

    // One listing of a resource: the later listed, the greater its number.
    typedef std::pair<u64, KyResource*> Listing;
    // The listings of the path texts of one hash, oldest first.
    typedef std::vector<Listing> Listings;

    static size_t keyOf(const KyString& path)
    {
        return std::hash<std::string_view>()(std::string_view(path.c_str(), path.length()));
    }
    // The listings that may have this path text (those of its hash); null
    // when there are none.
    const Listings* listingsOf(const KyString& path) const;
    // A listed resource's path was old and is now its path.
    void renamed(KyResource* resource, const KyString& old);

    KyArray<KyResource*> m_resources;
    std::unordered_map<size_t, Listings> m_byPath;
    u64 m_listings = 0;
};

template <class T>
T* KyResourceManager::find(const KyString& path) const
{
    const Listings* listings = listingsOf(path);
    if (!listings)
        return nullptr;
    for (auto it = listings->rbegin(); it != listings->rend(); ++it) {
        if (it->second->m_path != path)
            continue;
        if (T* typed = dynamic_cast<T*>(it->second))
            return typed;
    }
    return nullptr;
}

template <class T>
KyIntrusivePtr<T> KyResourceManager::getOrLoad(const KyString& path)
{
    if (T* listed = find<T>(path))
        return KyIntrusivePtr<T>(listed);
    KyCore* core = KySingleton<KyCore>::instance();
    bool probe = !(core && core->recursiveSearch) && !T::loadsNothingNow();
    if (probe && !findLanguageFile(path))
        return KyIntrusivePtr<T>();
    T* created = new T;
    created->load(path);
    add(created);
    return KyIntrusivePtr<T>(created);
}

#endif
