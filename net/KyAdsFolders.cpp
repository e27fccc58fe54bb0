#include "net/KyAdsFolders.h"

#include "core/KyDirectory.h"
#include "core/KyFile.h"
#include "net/KyAdsSet.h"
#include "os/KyOsDir.h"

#include <sys/stat.h>

#include <set>
#include <utility>
#include <vector>

namespace {

typedef std::pair<dev_t, ino_t> Identity;

bool identityOf(const KyString& diskPath, bool follow, Identity& identity)
{
    struct stat info;
    if ((follow ? ::stat(diskPath.c_str(), &info) : ::lstat(diskPath.c_str(), &info)) != 0)
        return false;
    identity = Identity(info.st_dev, info.st_ino);
    return true;
}

bool exists(const KyString& path)
{
    return KyOsDir::entryExists(KyFile::resolvePath(path).c_str());
}

bool syncFolder(const KyString& diskPath)
{
    return KyFile::syncDiskFile(diskPath.length() > 0 ? diskPath : KyString("."));
}

// Removes from a folder (a disk path) every file that is none of the kept
// ones and every folder left empty by it, then makes the folders left
// durable: the files were synced as they were written, the names they were
// given in these folders were not. False when a folder could not be synced.
bool keepOnly(const KyString& folder, const std::set<Identity>& kept)
{
    KyDirectory listing;
    if (!listing.findFirst(folder))
        return false;
    std::vector<KyDirectory::Entry> entries;
    while (listing.findNext()) {
        if (listing.entryName() != "." && listing.entryName() != "..")
            entries.push_back(listing.entry());
    }
    listing.close();
    bool synced = true;
    for (const KyDirectory::Entry& entry : entries) {
        const KyString path = folder + KyString("/") + entry.name;
        const bool link = (entry.attributes & KyDirectory::AttributeLink) != 0;
        if ((entry.attributes & KyDirectory::AttributeFolder) != 0 && !link) {
            synced = keepOnly(path, kept) && synced;
            // Only a folder that holds nothing of the set goes.
            KyOsDir::removeDir(path.c_str());
            continue;
        }
        Identity identity;
        if (!identityOf(path, false, identity) || !kept.count(identity))
            KyFile::deleteDiskFile(path);
    }
    return syncFolder(folder) && synced;
}

// Copies a file (game paths) into a folder it makes, and makes the copy
// durable.
bool copyDurably(const KyString& from, const KyString& to)
{
    const KyPath folder = KyPath(to).directory();
    if (folder.length() > 0 && !KyDirectory::makePath(folder))
        return false;
    return KyFile::copyFile(from, to) && KyFile::syncDiskFile(KyFile::resolvePath(to));
}

// A folder beside the local one: its name with a word after it ("Ads" gives
// "AdsNew"), however the local folder is spelled.
KyPath besideLocal(const KyString& localFolder, const char* word)
{
    KyPath folder(localFolder);
    while (folder.length() > 1 && folder.at(folder.length() - 1) == '/')
        folder = KyPath(folder.substr(0, folder.length() - 1));
    return KyPath(folder + KyString(word));
}

} // namespace

KyPath KyAdsFolders::checkedFolder(const KyString& localFolder)
{
    return besideLocal(localFolder, "New");
}

KyPath KyAdsFolders::asideFolder(const KyString& localFolder)
{
    return besideLocal(localFolder, "Old");
}

KyPath KyAdsFolders::copyFolder(const KyString& localFolder)
{
    return besideLocal(localFolder, "Copy");
}

KyPath KyAdsFolders::discardedFolder(const KyString& localFolder)
{
    return besideLocal(localFolder, "Gone");
}

bool KyAdsFolders::renameFolder(const KyString& from, const KyString& to)
{
    if (!KyFile::renameFile(from, to))
        return false;
    // The order of the steps holds only once the rename is on the disk.
    return syncFolder(KyFile::resolvePath(KyPath(to).directory()));
}

bool KyAdsFolders::discard(const KyString& folder, const KyString& localFolder)
{
    if (!exists(folder))
        return true;
    const KyPath gone = discardedFolder(localFolder);
    // What an earlier removal left there goes first.
    KyDirectory::removeAll(gone);
    if (!renameFolder(folder, gone))
        return !exists(folder);
    KyDirectory::removeAll(gone);
    return true;
}

bool KyAdsFolders::stage(const KyString& tempFolder, const KyString& localFolder, const KyArray<KyString>& names)
{
    // The files of the set by what they are, not by how they are spelled:
    // "a.png" and "./a.png" are one file, and a page may name itself.
    std::set<Identity> kept;
    Identity identity;
    if (identityOf(KyFile::resolvePath(KyAdsSet::fileIn(tempFolder, "index.xml")), true, identity))
        kept.insert(identity);
    for (const KyString& name : names) {
        if (identityOf(KyFile::resolvePath(KyAdsSet::fileIn(tempFolder, name)), true, identity))
            kept.insert(identity);
    }
    // What else lies there (the temporary file of a download cut short) is
    // no file of the set.
    if (!keepOnly(KyFile::resolvePath(tempFolder), kept))
        return false;
    if (!discard(checkedFolder(localFolder), localFolder))
        return false;
    return renameFolder(tempFolder, checkedFolder(localFolder));
}

bool KyAdsFolders::commit(const KyString& localFolder)
{
    const KyPath checked = checkedFolder(localFolder);
    const KyPath aside = asideFolder(localFolder);
    if (!KyOsDir::isFolder(KyFile::resolvePath(checked).c_str()))
        return false;
    // What an earlier removal left aside goes first: the name must be free.
    if (!discard(aside, localFolder))
        return false;
    const bool hadLocal = exists(localFolder);
    if (hadLocal && !renameFolder(localFolder, aside))
        return false;
    if (!renameFolder(checked, localFolder)) {
        if (hadLocal)
            renameFolder(aside, localFolder);
        return false;
    }
    discard(aside, localFolder);
    return true;
}

bool KyAdsFolders::repair(const KyString& localFolder)
{
    KyDirectory::removeAll(discardedFolder(localFolder));
    // A copy of the shipped set cut short is no set.
    discard(copyFolder(localFolder), localFolder);
    const KyPath aside = asideFolder(localFolder);
    if (exists(aside)) {
        if (!exists(localFolder))
            renameFolder(aside, localFolder);
        else
            discard(aside, localFolder);
    }
    return commit(localFolder);
}

bool KyAdsFolders::copyIn(const KyString& source, const KyString& localFolder, const KyArray<KyString>& names)
{
    const KyPath copy = copyFolder(localFolder);
    if (!discard(copy, localFolder) || !KyDirectory::makePath(copy))
        return false;
    bool copied = copyDurably(KyAdsSet::fileIn(source, "index.xml"), KyAdsSet::fileIn(copy, "index.xml"));
    for (const KyString& name : names)
        copied = copied && copyDurably(KyAdsSet::fileIn(source, name), KyAdsSet::fileIn(copy, name));
    if (!copied) {
        discard(copy, localFolder);
        return false;
    }
    return stage(copy, localFolder, names) && commit(localFolder);
}
