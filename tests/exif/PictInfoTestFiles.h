// Environment guard and the "full EXIF" photo shared by the
// picture information and information text tests.
#pragma once

#include "tests/exif/ExifTestFiles.h"
#include "tests/support/ExifJpegBuilder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* Name, const char* Value) : FName(Name) {
        if (const char* Old = std::getenv(Name))
            FOld = Old;
        if (Value)
            ::setenv(Name, Value, 1);
        else
            ::unsetenv(Name);
    }
    ~ScopedEnv() {
        if (FOld)
            ::setenv(FName, FOld->c_str(), 1);
        else
            ::unsetenv(FName);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* FName;
    std::optional<std::string> FOld;
};

using PictFilesTest = ScratchFolderTest;

// A photo with every value the information text shows.
inline ExifJpegBuilder FullExifPhoto() {
    ExifJpegBuilder B;
    B.DateTimeOriginal = "2021:03:04 12:34:56";
    B.DateTime = "2021:03:05 00:00:00";
    B.DateTimeDigitized = "2021:03:04 12:34:56";
    B.SubSecTime = "05";
    B.Orientation = 6;
    B.UserComment = "line one\r\nline two";
    B.Make = "DATRELLE";
    B.Model = "Test Camera";
    B.Tags = {
        ExifTag::Rational(ExifDir::Exif, 0x829A, 1, 250),  // ExposureTime
        ExifTag::Rational(ExifDir::Exif, 0x829D, 28, 10),  // FNumber
        ExifTag::Short(ExifDir::Exif, 0x8822, {2}),        // ExposureProgram
        ExifTag::Short(ExifDir::Exif, 0x8827, {200}),      // ISOSpeedRatings
        ExifTag::SRational(ExifDir::Exif, 0x9204, -3, 10), // ExposureBiasValue
        ExifTag::Short(ExifDir::Exif, 0x9207, {5}),        // MeteringMode
        ExifTag::Short(ExifDir::Exif, 0x9209, {0x19}),     // Flash: fired, auto
        ExifTag::Rational(ExifDir::Exif, 0x920A, 63, 10),  // FocalLength
        ExifTag::Short(ExifDir::Exif, 0xA002, {640}),      // PixelXDimension
        ExifTag::Short(ExifDir::Exif, 0xA003, {480}),      // PixelYDimension
    };
    return B;
}

// Replaces (or adds) one tag of a builder.
inline void SetTag(ExifJpegBuilder& B, const ExifTag& T) {
    for (ExifTag& Old : B.Tags) {
        if (Old.Dir == T.Dir && Old.Tag == T.Tag) {
            Old = T;
            return;
        }
    }
    B.Tags.push_back(T);
}
