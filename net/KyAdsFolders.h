#ifndef KY_ADS_FOLDERS_H
#define KY_ADS_FOLDERS_H

#include "core/KyArray.h"
#include "core/KyPath.h"
#include "core/KyString.h"

// How a checked advert set takes the place of the local one, in steps of
// which each leaves the user-data folder in a state the next start completes
// or undoes, so that the local set is always one whole set, the old or the
// new, and a set found whole is never lost to a cut end:
//
//   stage:  the temporary folder holds exactly the checked set (anything
//           else in it goes), its folders are made durable, and it is
//           renamed to the checked folder (local + "New"): from then on the
//           set is known whole by where it lies;
//   commit: the local folder is renamed aside (local + "Old"), the checked
//           folder renamed to the local one, and the one aside removed.
//
// The shipped set is copied in the same way: into a folder of its own
// (local + "Copy"), each file made durable, then staged and committed.
//
// Each rename is made durable (its parent folder synced) before the next
// step. A folder is removed only under a name nothing reads (local +
// "Gone", discard), so a removal the disk refuses half-way never leaves
// part of a set under the name of a set. repair, at every start before the
// local set is read, finishes what a cut left: what was being removed or
// copied goes, a set aside with no local set is put back, a set aside beside
// a local one is removed, and a checked set is moved into place.
//
// Every function works on game paths, on the thread it is called on (the
// adverts' lane), and never reads the sets: KyAdsSet and KyAdsPictures
// check them.
class KyAdsFolders {
public:
    // The folders beside the local one.
    static KyPath checkedFolder(const KyString& localFolder);
    static KyPath asideFolder(const KyString& localFolder);
    static KyPath copyFolder(const KyString& localFolder);
    static KyPath discardedFolder(const KyString& localFolder);

    // Leaves in tempFolder only "index.xml" and the files named (any
    // spelling of one file keeps it), then renames it to the checked folder.
    // False when it could not be renamed (the temporary set stays).
    static bool stage(const KyString& tempFolder, const KyString& localFolder, const KyArray<KyString>& names);
    // Moves the checked set into place; false when there is none or it could
    // not be moved (the local set stays, or is put back at the next start).
    static bool commit(const KyString& localFolder);
    // What a cut commit left, finished; whether a checked set was moved
    // into place.
    static bool repair(const KyString& localFolder);
    // Copies the files named (and "index.xml") from source into the copy
    // folder, each made durable, then stages and commits them; false when a
    // file could not be copied (the local set stays).
    static bool copyIn(const KyString& source, const KyString& localFolder, const KyArray<KyString>& names);
    // Removes folder (one of those beside localFolder) by way of the
    // discarded folder; true when it is gone from its name (what stays of it
    // under the discarded one goes at the next start).
    static bool discard(const KyString& folder, const KyString& localFolder);

    // Renames a folder and makes the rename durable.
    static bool renameFolder(const KyString& from, const KyString& to);
};

#endif
