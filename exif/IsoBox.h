// The box of the ISO base media file format, shared by the video reader
// (exif/QuickTimeDates.h) and the HEIF item reader (exif/ImageDates.h):
//
//   size(4) type(4) [largesize(8) when size is 1] [usertype(16) when 'uuid']
//   payload ...
//
// size counts the whole box; 0 runs it to the end of its parent (the file
// at the top). Only the header is read here: a box's payload is the
// caller's to read or to step over by its size.
#pragma once

#include "exif/MyExif.h"

#include <cstdint>

constexpr std::uint32_t FourCC(const char (&T)[5]) {
    return (std::uint32_t(std::uint8_t(T[0])) << 24) | (std::uint32_t(std::uint8_t(T[1])) << 16) |
           (std::uint32_t(std::uint8_t(T[2])) << 8) | std::uint32_t(std::uint8_t(T[3]));
}

struct TIsoBox {
    std::uint32_t Type = 0;
    std::uint64_t At = 0;      // the box's first byte
    std::uint64_t Payload = 0; // after size, type, largesize and usertype
    std::uint64_t End = 0;     // one past its last byte
    std::uint8_t User[16] = {};
    bool Uuid = false;
};

// The header of the box at Pos, which must end by Limit (checked in 64
// bits); false for a header that does not fit or a size that runs past
// Limit.
bool ReadIsoBox(TExifSource& S, std::uint64_t Pos, std::uint64_t Limit, TIsoBox& B);
