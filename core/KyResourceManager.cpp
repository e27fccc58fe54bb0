/*
 * Keeps the listed resources in a newest-first array and in a map from the hash of the path text
 * to that hash's listings, each numbered as it is added. add, remove and renamed keep both in
 * step. exists and find compare the full path text, since different texts can share a hash.
 * findLanguageFile tries the path, then its language and "en" folder copies.
 */
#include "core/KyResourceManager.h"

#include "core/KyFile.h"

#include <algorithm>
#include <cstddef>

namespace {

// folder + sub + "/" + name, where folder is a directory part that already
// ends with its separator. A path without a folder keeps the candidate
// relative instead of turning it into "/sub/name" at the root.
KyPath inFolder(const KyPath& folder, const KyString& sub, const KyPath& name)
{
    // A folder "Data" with sub "fr" and name "a.png" gives "Data/fr/a.png"; an empty folder gives
    // "fr/a.png".
    KyString joined = folder.length() > 0 ? folder + KyString("/") : KyString();
    return KyPath(joined + sub + KyString("/") + name);
}

} // namespace

KyResourceManager::KyResourceManager()
{
}

KyResourceManager::~KyResourceManager()
{
}

bool KyResourceManager::exists(const KyString& path) const
{
    if (const Listings* listings = listingsOf(path)) {
        for (const Listing& listing : *listings) {
            // Listings under one key share only a hash, so the text itself must match.
            if (listing.second->m_path == path)
                return true;
        }
    }
    return false;
}

const KyResourceManager::Listings* KyResourceManager::listingsOf(const KyString& path) const
{
    auto found = m_byPath.find(keyOf(path));
    return found == m_byPath.end() ? nullptr : &found->second;
}

void KyResourceManager::add(KyResource* resource)
{
    // Nothing could ever find a null entry; every walk would meet it.
    if (!resource)
        return;
    m_resources.pushFront(resource);
    // Each listing's number is greater than every earlier one, so push_back keeps every vector in
    // rising order, which renamed relies on.
    m_byPath[keyOf(resource->m_path)].push_back(Listing(++m_listings, resource));
    resource->m_listed = true;
}

void KyResourceManager::remove(KyResource* resource)
{
    if (!resource || !m_resources.remove(resource))
        return;
    // The newest listing goes, as the newest entry of the list did.
    auto found = m_byPath.find(keyOf(resource->m_path));
    bool listedStill = false;
    if (found != m_byPath.end()) {
        Listings& listings = found->second;
        for (size_t i = listings.size(); i-- > 0;) {
            if (listings[i].second == resource) {
                listings.erase(listings.begin() + std::ptrdiff_t(i));
                break;
            }
        }
        // A resource added twice stays marked as listed while any listing of it remains, so a
        // later release or its destructor still reaches the manager.
        for (const Listing& listing : listings)
            listedStill = listedStill || listing.second == resource;
        // Dropping an empty vector lets listingsOf return null for that hash.
        if (listings.empty())
            m_byPath.erase(found);
    }
    resource->m_listed = listedStill;
}

void KyResourceManager::renamed(KyResource* resource, const KyString& old)
{
    // Equal hashes share one vector, so nothing needs to move.
    if (keyOf(old) == keyOf(resource->m_path))
        return;
    auto from = m_byPath.find(keyOf(old));
    if (from == m_byPath.end())
        return;
    Listings moved;
    Listings& left = from->second;
    // Every listing of the resource moves; i is not advanced after an erase, since the next
    // element has shifted into place.
    for (size_t i = 0; i < left.size();) {
        if (left[i].second == resource) {
            moved.push_back(left[i]);
            left.erase(left.begin() + std::ptrdiff_t(i));
        } else {
            ++i;
        }
    }
    if (left.empty())
        m_byPath.erase(from);
    // Kept in the order of the list.
    Listings& to = m_byPath[keyOf(resource->m_path)];
    for (const Listing& listing : moved)
        to.insert(std::upper_bound(to.begin(), to.end(), listing), listing);
}

bool KyResourceManager::findLanguageFile(const KyString& path, KyPath* found)
{
    KyPath candidate(path);
    if (KyFile::exists(candidate)) {
        if (found)
            *found = candidate;
        return true;
    }
    KyPath folder = candidate.directory();
    KyPath name = candidate.fileName();
    KyCore* core = KySingleton<KyCore>::instance();
    // Without a core, the system's language is used.
    KyString language = core ? core->language() : KyCore::systemLanguage();

    candidate = inFolder(folder, language, name);
    bool exists = KyFile::exists(candidate);
    if (!exists) {
        candidate = inFolder(folder, KyString("en"), name);
        exists = KyFile::exists(candidate);
    }
    // When no candidate exists, found receives the "en" candidate.
    if (found)
        *found = candidate;
    return exists;
}
