// The picture information record: one picture file described for the viewer
// and for the information text. It carries the file's size and two dates,
// the EXIF summary with its camera values, a copy of the embedded thumbnail,
// the decoded user comment, and the edit settings that the maker's picture
// viewer stores in a photo's MakerNote behind "@@PTVO". This program only
// reads that record; it never writes either "@@PTVO" signature.
//
// The record owns its thumbnail copy and the ExifData behind Rec.Data (both
// are smart pointers), so freeing the record frees everything. PPictInfo is
// the plain pointer the viewer and its change event pass around; whoever
// creates a record with NewPictInfo/NewPictInfoWithData frees it with
// DisposePictInfo, or holds it in a TPictInfoPtr that does so.
#pragma once

#include "exif/MyExif.h"

#include <cstdint>
#include <memory>
#include <string>

struct TPictInfo {
    bool Modified = false;                     // the viewer changed its size or settings
    std::unique_ptr<std::uint8_t[]> ThumbData; // copy of the EXIF thumbnail, or null
    std::int32_t ThumbSize = 0;                // length of ThumbData
    std::int32_t FileSize = 0;                 // file length in bytes
    std::uint32_t ShotFileDate = 0; // DOS date-time: DateTimeOriginal, else creation; 0 = unknown
    std::uint32_t UpdFileDate = 0;  // DOS date-time: DateTime, else last write
    // The two dates to the second (the DOS form above keeps even seconds
    // only, as the maker's viewer stored it); Year 0 when not known, and
    // then the DOS form is all there is.
    ExifDateTime ShotTime{};
    ExifDateTime UpdTime{};
    std::uint16_t Setting4 = 0;  // settings field 4: width the crop rectangle refers to
    std::uint16_t Setting5 = 0;  // settings field 5: height the crop rectangle refers to
    std::uint32_t Setting6 = 0;  // settings field 6: crop left
    std::uint32_t Setting7 = 0;  // settings field 7: crop top
    std::uint32_t Setting8 = 0;  // settings field 8: crop right
    std::uint32_t Setting9 = 0;  // settings field 9: crop bottom
    std::int32_t FreeAngle = 0;  // settings field 1: free rotation in 1/10,000 units
    ExifRec Rec;                 // EXIF summary; Rec.Data is this record's own, or null
    std::uint16_t Setting3 = 0;  // settings field 3 (carried, not interpreted)
    std::uint8_t EditFlags = 0;  // settings field 2; EditCropOn = cropping on
    std::uint8_t UserOrient = 1; // settings field 0: orientation code 1-8; 1 = none
    bool InfoRead = false;       // the file's information has been read into this record
    // The picture loader stands this file upright itself (a HEIF file by its
    // transform boxes, a PNG, WebP or TIFF file by its EXIF or TIFF
    // orientation, a RAW file's preview by IFD0's): its Rec.Orientation is
    // told in the information text, never applied again.
    bool OrientedOnLoad = false;
    std::string ToneText;  // settings field 10: tone settings text
    std::string Setting11; // settings field 11 (carried, not interpreted)
    std::string Comment;   // decoded UserComment; line breaks are 0x17
    std::string Setting12; // settings field 12; empty when the record has 12 fields
};

using PPictInfo = TPictInfo*;

// EditFlags bit: the stored crop rectangle is in use.
constexpr std::uint8_t EditCropOn = 0x08;

// The MakerNote settings record of the maker's picture viewer:
//
//   "@@PTVO" VVVV f0 <19> f1 <19> ... <19> f11 [<19> f12]
//
// VVVV is a four-digit version (unused here); the fields are separated by
// the byte 0x19. Fields 0-3 are decimal, 4-9 hexadecimal, 10-12 text.
constexpr char ViewerSignature[] = "@@PTVO";
constexpr char SettingsSeparator = 0x19;

// Allocates a cleared record without ExifData; never null.
void NewPictInfo(PPictInfo& P);
// NewPictInfo plus an empty ExifData in Rec.Data.
void NewPictInfoWithData(PPictInfo& P);
// Frees the record with its thumbnail and ExifData; P becomes null. A null
// P does nothing.
void DisposePictInfo(PPictInfo& P);
// The defaults of a new record: all zero and empty, except Rec.Orientation
// and UserOrient 1. The thumbnail copy is freed. An ExifData already held is
// kept but emptied, so a record made with data stays one with data.
void ClearPictInfo(PPictInfo P);

// Fills P from the file when needed: always when Force, and when the record
// was never read (Rec.Kind 0, 1 or 255). Reads through SharedExifInfo().
// Always sets InfoRead. Null P does nothing. Not re-entrant.
// Mode chooses which JPEG files count as EXIF JPEGs (ReadExifHeader).
void UpdatePictInfo(const std::string& FileName, PPictInfo P, bool Force,
                    TExifMode Mode = TExifMode::Thumbnail);
// The filling step on a given context. After it Rec.Kind is 3 (an EXIF JPEG
// with a thumbnail was read) or 2 (anything else: the file system's dates
// and length are taken, and Rec.Error tells a missing file). In AllExif an
// EXIF JPEG without a thumbnail is read as well and keeps Kind 2.
// A HEIF, PNG or WebP picture and a TIFF-based RAW or TIFF file are read
// from their own EXIF block (exif/ImageDates.h, exif/RawDates.h: its first
// 64 KiB), walked as a JPEG's is, and keep Kind 2; one without such a block
// is read as any other file.
void ReadPictInfo(const std::string& FileName, ExifInfo& Info, PPictInfo P, bool WantExif,
                  bool WantThumb, TExifMode Mode = TExifMode::Thumbnail);
// True when the photo was saved by the maker's picture viewer: its Software
// tag carried "@@PTVO" and a version, and it was read as an EXIF JPEG.
bool HasViewerMark(const ExifRec& Rec);
// Parses Rec.Data->MakerNote as the settings record and stores its fields.
// A record with fewer than 12 fields changes nothing.
void ApplyViewerSettings(PPictInfo P);
// The viewer's two short captions: DateText is ShotFileDate as
// "yy/mm/dd hh:mm" (empty when it is no valid date), SizeText "%d KB" with
// the file length in KB rounded up.
void PictInfoTexts(const TPictInfo* P, std::string& DateText, std::string& SizeText);

// An owning holder for code that keeps a record in a scope or a member.
struct TPictInfoDisposer {
    void operator()(TPictInfo* P) const {
        PPictInfo Q = P;
        DisposePictInfo(Q);
    }
};
using TPictInfoPtr = std::unique_ptr<TPictInfo, TPictInfoDisposer>;
