// Writes TIFF-based RAW headers directory by directory, in either byte
// order and with any of the magics the reader tells apart:
//
//   "II" 2A 00 | "MM" 00 2A     TIFF, DNG, CR2, NEF, ARW, PEF ...
//   "IIRO" | "MMOR" | "IIRS"    ORF
//   "IIU" 00                    RW2
//   "II" 2B 00 08 00 00 00      BigTIFF (8-byte counts, offsets, next links)
//
// Layout of what Build writes:
//
//   header | IFD 0 | its values | IFD 1 | its values | ... | blobs
//
// A value of more than the entry's field (4 bytes, 8 in BigTIFF) lies after
// its directory; a blob (a preview JPEG, a maker note, a packet) after all
// directories. An entry may point to another IFD (Pointer: ExifIFD, GPS,
// SubIFDs) or to a blob (BlobAt, with BlobLength for its byte count).
//
//   RawTiff T;
//   const int Exif = T.Add();
//   T.Ifds[0].Entries = {RawEntry::Ascii(0x0132, "2019:06:15 10:20:30"),
//                        RawEntry::Pointer(0x8769, Exif)};
//   T.Ifds[Exif].Entries = {RawEntry::Ascii(0x9003, "2019:06:15 10:20:30")};
//   RawLayout L;
//   std::vector<std::uint8_t> File = T.Build(&L);   // L.ValueAt(Exif, 0x9003)
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct RawEntry {
    std::uint16_t Tag = 0, Type = 0;
    std::uint64_t Count = 0;
    std::vector<std::uint8_t> Bytes;    // BYTE, ASCII, UNDEFINED values
    std::vector<std::uint64_t> Numbers; // SHORT, LONG, LONG8 values
    int Ifd = -1;                       // the IFD whose offset is the value
    int Blob = -1;                      // the blob whose offset is the value
    int LengthOf = -1;                  // the blob whose length is the value

    // An ASCII value: Text and its zero byte (Count: the declared count,
    // the bytes padded with zeros or cut to it).
    static RawEntry Ascii(std::uint16_t Tag, const std::string& Text, std::uint64_t Count = 0);
    static RawEntry Short(std::uint16_t Tag, std::uint64_t Value);
    static RawEntry Long(std::uint16_t Tag, std::uint64_t Value);
    static RawEntry Undefined(std::uint16_t Tag, std::vector<std::uint8_t> Bytes,
                              std::uint16_t Type = 7);
    static RawEntry Pointer(std::uint16_t Tag, int Ifd);
    static RawEntry BlobAt(std::uint16_t Tag, int Blob);
    static RawEntry BlobLength(std::uint16_t Tag, int Blob);
    // The blob itself as the entry's value (XMP in tag 700, RW2's JPEG).
    static RawEntry BlobValue(std::uint16_t Tag, int Blob, std::uint16_t Type = 7);
};

struct RawIfd {
    std::vector<RawEntry> Entries;
    int Next = -1; // the IFD after it in the chain
};

struct RawLayout {
    std::vector<std::uint64_t> IfdAt, BlobAt;
    std::map<std::pair<int, std::uint16_t>, std::uint64_t> Values; // (IFD, tag) -> offset
    std::uint64_t ValueAt(int Ifd, std::uint16_t Tag) const {
        const auto It = Values.find({Ifd, Tag});
        return It == Values.end() ? 0 : It->second;
    }
};

struct RawTiff {
    enum class TMagic { Tiff, Orf, OrfS, Rw2, Big };
    bool BigEndian = false;
    TMagic Magic = TMagic::Tiff;
    std::vector<RawIfd> Ifds{RawIfd{}};
    std::vector<std::vector<std::uint8_t>> Blobs;
    // Bytes after everything (the raw data of a camera file).
    std::size_t Tail = 64;

    int Add() {
        Ifds.emplace_back();
        return int(Ifds.size() - 1);
    }
    int AddBlob(std::vector<std::uint8_t> B) {
        Blobs.push_back(std::move(B));
        return int(Blobs.size() - 1);
    }
    std::vector<std::uint8_t> Build(RawLayout* Layout = nullptr) const;
};

// A camera's RAW header as most makers write it: IFD0 (Make, Model,
// Orientation, DateTime, a preview JPEG by 0x0201/0x0202, the Exif IFD
// pointer, SubIFDs holding a larger JPEG preview by its strip), the Exif IFD
// (DateTimeOriginal, DateTimeDigitized, their zones, SubSecTimeOriginal, a
// maker note with a date text), IFD1 with DateTime. Previews are real JPEGs
// of PreviewWidth x PreviewHeight (the SubIFD one) and 32 x 24.
RawTiff CameraRaw(bool BigEndian, RawTiff::TMagic Magic, const std::string& Date,
                  const std::string& Zone, int Orientation = 1, int PreviewWidth = 96,
                  int PreviewHeight = 64);

// A CR3: ftyp 'crx ', moov { Canon uuid { CMT1 (IFD0 with DateTime),
// CMT2 (Exif IFD with DateTimeOriginal, DateTimeDigitized, OffsetTime*),
// CMT4 (GPS) }, mvhd, trak }, the preview uuid { PRVW JPEG }, mdat. Counts
// are seconds since 1904 (UTC).
std::vector<std::uint8_t> CanonCr3(bool BigEndian, const std::string& Date, const std::string& Zone,
                                   std::uint64_t Count);

// A RW2: "IIU\0", IFD0 with Make and 0x002E holding an EXIF JPEG whose
// IFD0 DateTime and Exif IFD dates are Date.
std::vector<std::uint8_t> PanasonicRw2(const std::string& Date);
// A RAF: its 100-byte header (the JPEG's offset at 84, its length at 88),
// an EXIF JPEG of Date, and some raw bytes.
std::vector<std::uint8_t> FujifilmRaf(const std::string& Date);
