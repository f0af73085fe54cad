// Shots: the files one press of the shutter leaves in a folder. A camera
// that writes RAW and JPEG leaves IMG_0001.CR2 and IMG_0001.JPG, a phone a
// HEIC and the MOV of its moving picture, a video camera its MOV and THM,
// and a RAW developer its XMP sidecar beside the RAW (DSC_0001.NEF.xmp as
// darktable and digiKam name it, DSC_0001.xmp as Lightroom does). They
// hold one moment, so a set or shift of one changes them all, in one
// batch and one undo.
//
// The rule: the files of one shot are the files of one folder that a
// --media scan lists (FindPhotoFiles) whose names have the same base, the
// name without its extension and, for a sidecar, without the extension of
// the file it stands beside as well:
//
//   IMG_0001.CR2  IMG_0001.JPG               base IMG_0001
//   DSC_0001.NEF  DSC_0001.NEF.xmp  DSC_0001.xmp   base DSC_0001
//
// Base names are compared byte for byte (two names that differ only in
// letter case are two files on this system); extensions in any case.
//
// A member is changed with the file it belongs to only while their dates
// agree: its reference date (DateTimeOriginal, else DateTime) lies no
// further from that file's than the change moves that file. One that lies
// further is another moment that happens to share the name (a counter
// that went round, a card of another camera) and is left alone.
#pragma once

#include "exif/PhotoDates.h"
#include "exif/WriteBatch.h"
#include "util/MyFileUty.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The key of Path's shot: its folder as Path spells it (up to and with the
// last '/') and its base name. "" for a name with nothing before its
// extension.
std::string ShotKeyOf(std::string_view Path);

// The other files of Path's shot: the files of its folder that a --media
// scan lists with the same base name, Path itself left out, each spelled
// with Path's folder as Path spells it, in the scan's order. Folders is a
// cache of folder listings (one read of a folder serves every file in it);
// each entry is a folder and its listing.
struct TFolderListing {
    std::string Folder;
    std::vector<std::string> Names;
};
std::vector<std::string> ShotMembersOf(const std::string& Path,
                                       std::vector<TFolderListing>* Folders = nullptr);

// Files grouped by shot: for each path, the index of the first path of Paths
// with the same key (its own index for the first of a shot).
std::vector<std::size_t> ShotsOf(std::span<const std::string> Paths);

// Paths reordered so that the files of each shot stand together, at the
// place of the first of them; every other order is kept (a --media scan's
// list, whose names sort the files of a shot together but for a name such
// as IMG_0001.edit.jpg between them).
void KeepShotsTogether(std::vector<std::string>& Paths);
void KeepShotsTogether(TFoundFiles& Files);

// Whether a member whose dates are Member moves with the file whose dates
// are Named under Change (Place: that file's place in a set's run of steps).
// Both need a reference date to be told apart; without one they agree. A
// restore, a per-row set (each file from its own name or record) and a
// change of zone (each file from its own clock) always agree.
bool ShotMemberAgrees(const TDateTexts& Named, const TDateTexts& Member, const TDateChange& Change,
                      std::size_t Place = 0);

// How far apart the reference dates of two files lie, in seconds (never
// negative); false when either has none.
bool ShotDistance(const TDateTexts& A, const TDateTexts& B, std::int64_t& Seconds);
