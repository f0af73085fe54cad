// The walk of an EXIF TIFF block for its dates, shared by every container
// that holds one: a JPEG's APP1 "Exif" segment and the further images of
// its MPF index, a HEIF file's Exif item, a PNG's eXIf chunk and a WebP's
// EXIF chunk. The block is read into memory whole and walked through the
// one bounds-checked reader; where its bytes lie in the file is the
// container's to say (TBlockMap): a HEIF item may be pieced together from
// several extents, each somewhere else in the file.
//
//   TIFF header  "II" 2A 00 ifd0(4)  or  "MM" 00 2A ifd0(4)
//   IFD          count(2), count x [tag(2) type(2) count(4) value/offset(4)], next(4)
//
//   IFD0   0x0132 DateTime, 0x8769 -> Exif IFD, 0x8825 -> GPS IFD, next -> IFD1
//   Exif   0x9003 DateTimeOriginal, 0x9004 DateTimeDigitized,
//          0x9010 OffsetTime, 0x9011 OffsetTimeOriginal, 0x9012 OffsetTimeDigitized
//   GPS    0x001D GPSDateStamp, 0x0007 GPSTimeStamp (listed, kept: UTC)
//   IFD1   0x0132 DateTime
#pragma once

#include "exif/DateCopies.h"
#include "platform/ByteReader.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Where the bytes of a block read from a file lie in it: the pieces in the
// order they were joined.
class TBlockMap {
public:
    // The block is Length bytes at FileOffset.
    static TBlockMap Whole(std::uint64_t FileOffset, std::uint64_t Length);
    // Appends the next piece: Length bytes at FileOffset.
    void Add(std::uint64_t FileOffset, std::uint64_t Length);
    std::uint64_t Size() const { return FSize; }
    // The map of the block from its byte From on.
    TBlockMap Tail(std::uint64_t From) const;
    // The file offset of the Count bytes at Pos of the block; -1 when they
    // do not lie wholly inside one piece (a field across two extents).
    std::int64_t At(std::uint64_t Pos, std::uint64_t Count) const;

private:
    struct TPiece {
        std::uint64_t Pos, File, Length;
    };
    std::vector<TPiece> FPieces;
    std::uint64_t FSize = 0;
};

struct TTiffEntry {
    std::uint16_t Tag = 0, Type = 0;
    std::uint32_t Count = 0;
    std::uint64_t Value = 0; // TIFF-relative offset of the value bytes
};

// The entries of the IFD at Offset of the TIFF block R; none when it does
// not lie inside (at most MaxTiffEntries). Needed grows to the end of what
// the directory takes, so a caller holding a block's head alone can tell
// it must read on.
std::vector<TTiffEntry> ReadTiffIfd(const ByteReader& R, std::uint64_t Offset,
                                    std::uint64_t& Needed);
std::vector<TTiffEntry> ReadTiffIfd(const ByteReader& R, std::uint64_t Offset);
constexpr int MaxTiffEntries = 1024;

struct TTiffDates {
    // Tag, TIFF-relative value offset and count of each ASCII date or zone.
    std::vector<TTiffEntry> Dates;
    std::vector<TTiffEntry> Gps;  // GPSDateStamp, GPSTimeStamp
    std::vector<TTiffEntry> Ifd1; // the thumbnail directory's DateTime
    // The end of the directories and values the walk looked at.
    std::uint64_t Needed = 0;
};

// The date and zone entries of IFD0 and its Exif and GPS directories, and
// IFD1's DateTime. Each directory is read once (a loop of offsets ends).
TTiffDates WalkTiffDates(const ByteReader& R);

// A TIFF block as a reader in its byte order; false when Tiff does not
// start with a TIFF header.
bool TiffReader(std::span<const std::uint8_t> Tiff, ByteReader& R);

// The copy of an EXIF date or zone entry E of kind Kind: an ASCII value
// wholly inside the block, 20 bytes a date (its zero byte last), 7 a zone,
// lying where Map says; none when its value does not lie inside the block.
// A value whose bytes lie across two pieces of the map is listed, kept.
std::optional<TDateCopy> TiffDateCopy(const ByteReader& R, const TBlockMap& Map,
                                      const TTiffEntry& E, TFieldKind Kind,
                                      TFieldContainer Container, std::string Place);

// The GPS stamps of D, listed and kept (their time is UTC).
void TiffGpsCopies(const ByteReader& R, const TBlockMap& Map, TFieldContainer Container,
                   const TTiffDates& D, TDateCopies& Out);

// Every date of a photo's main EXIF block R as copies (a file whose EXIF
// fields the scan does not record: HEIF, PNG, WebP): DateTimeOriginal,
// DateTime, DateTimeDigitized and their zones by their own kinds, IFD1's
// DateTime, and the GPS stamps kept. Places read "EXIF DateTimeOriginal".
void MainTiffCopies(const ByteReader& R, const TBlockMap& Map, TFieldContainer Container,
                    TDateCopies& Out);
