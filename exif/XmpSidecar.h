// XMP sidecars: the ".xmp" files that darktable, digiKam and Lightroom keep
// beside a photo (DSC_0001.NEF.xmp, or DSC_0001.xmp) with its metadata,
// its dates among them. A sidecar is a file that is one XMP packet and
// nothing else:
//
//   [EF BB BF]  [white space]  [<?xml ... ?>]  [white space]
//   <?xpacket begin=... ?> <x:xmpmeta ...> ... </x:xmpmeta> <?xpacket end="w"?>
//     or  <x:xmpmeta ...> ... </x:xmpmeta>      (x:xapmeta as older writers name it)
//   [white space, zero bytes]
//
// Its date properties (exif:DateTimeOriginal, xmp:CreateDate, ... as
// FindXmpPacketCopies finds them) are copies the write batch rewrites in
// place at their own length, as it does a JPEG's XMP packet; nothing else
// of the file changes.
#pragma once

#include "exif/DateCopies.h"
#include "exif/MyExif.h"
#include "exif/PhotoDates.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TFieldWrite;

// The largest sidecar read (a packet with a long edit history is a few
// hundred kilobytes): a larger ".xmp" file is not taken for one.
constexpr std::uint64_t MaxSidecarBytes = std::uint64_t(16) << 20;

// A ".xmp" file (any letter case).
bool IsXmpPath(std::string_view Path);

// Whether Text (a whole file) is one XMP packet as drawn above.
bool IsXmpPacketText(std::string_view Text);

// Whether Source starts as a sidecar does (looked at by its first bytes:
// the dispatcher of the copies readers asks this before it reads a file
// whole).
bool LooksLikeXmpSidecar(TExifSource& Source);

enum class TSidecarRead : std::uint8_t {
    Ok,
    NotSidecar, // not one XMP packet (or larger than MaxSidecarBytes)
    NoDates,    // a packet without a date that set and shift write
    IoError,    // a read failed
};

// The copies of the sidecar in Source (offsets from the file's start).
TSidecarRead ReadSidecarCopies(TExifSource& Source, TDateCopies& Out);

// Reads the sidecar FileName for the scan: Rec (Sidecar set, the file's
// identity) and Texts, each cell from the first property of the best kind
// the packet holds at a precision of minutes or finer, as "YYYY:MM:DD
// HH:MM:SS" (the wall time as written, its zone text aside):
//
//   作成日 (Original)   exif:DateTimeOriginal, photoshop:DateCreated, xmp:CreateDate
//   更新日 (DateTime)   xmp:ModifyDate, tiff:DateTime
//   Digitized           exif:DateTimeDigitized, xmp:CreateDate
//
// False, with Why (and Error, errno of a failed open or read), for a file
// that is not listed. Copies, when given, receives what the reader found.
bool ReadSidecarFile(const std::string& FileName, TDatenOffset& Rec, TDateTexts& Texts,
                     TSkipReason& Why, int& Error, std::string& ErrorText,
                     TDateCopies* Copies = nullptr);

// The dates a sidecar's row shows after Fields were written (their New
// texts), from the texts it showed before.
TDateTexts SidecarTextsAfter(const TDateTexts& Before, const std::vector<TFieldWrite>& Fields);
