// Tag numbers and field types the reader acts on (Exif 2.3, section 4.6).
#pragma once

#include <cstdint>

// TIFF field types (TIFF 6.0, section 2).
enum : std::uint16_t {
    TiffByte = 1,
    TiffAscii = 2,
    TiffShort = 3,
    TiffLong = 4,
    TiffRational = 5,
    TiffSByte = 6,
    TiffUndefined = 7,
    TiffSShort = 8,
    TiffSLong = 9,
    TiffSRational = 10,
    TiffFloat = 11,
    TiffDouble = 12,
};

// IFD0.
constexpr std::uint16_t TagMake = 0x010F;
constexpr std::uint16_t TagModel = 0x0110;
constexpr std::uint16_t TagOrientation = 0x0112;
constexpr std::uint16_t TagSoftware = 0x0131;
constexpr std::uint16_t TagDateTime = 0x0132;
constexpr std::uint16_t TagExifIfdPointer = 0x8769;

// Exif IFD.
constexpr std::uint16_t TagExposureTime = 0x829A;
constexpr std::uint16_t TagFNumber = 0x829D;
constexpr std::uint16_t TagExposureProgram = 0x8822;
constexpr std::uint16_t TagIsoSpeedRatings = 0x8827;
constexpr std::uint16_t TagDateTimeOriginal = 0x9003;
constexpr std::uint16_t TagDateTimeDigitized = 0x9004;
constexpr std::uint16_t TagOffsetTime = 0x9010;          // the zone of DateTime
constexpr std::uint16_t TagOffsetTimeOriginal = 0x9011;  // of DateTimeOriginal
constexpr std::uint16_t TagOffsetTimeDigitized = 0x9012; // of DateTimeDigitized
constexpr std::uint16_t TagExposureBias = 0x9204;
constexpr std::uint16_t TagMeteringMode = 0x9207;
constexpr std::uint16_t TagFlash = 0x9209;
constexpr std::uint16_t TagFocalLength = 0x920A;
constexpr std::uint16_t TagMakerNote = 0x927C;
constexpr std::uint16_t TagUserComment = 0x9286;
constexpr std::uint16_t TagSubSecTime = 0x9290;
constexpr std::uint16_t TagSubSecTimeOriginal = 0x9291;
constexpr std::uint16_t TagSubSecTimeDigitized = 0x9292;
constexpr std::uint16_t TagPixelXDimension = 0xA002;
constexpr std::uint16_t TagPixelYDimension = 0xA003;

// IFD1 (thumbnail).
constexpr std::uint16_t TagCompression = 0x0103;
constexpr std::uint16_t TagJpegIfOffset = 0x0201;    // JPEGInterchangeFormat
constexpr std::uint16_t TagJpegIfByteCount = 0x0202; // JPEGInterchangeFormatLength

// The mark the maker's picture viewer writes at the start of Software and
// MakerNote texts.
constexpr const char* PtvoMark = "@@PTVO";
