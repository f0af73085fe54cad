// make_seeds <target-name> <dir>: writes a small seed corpus of varied EXIF
// JPEG files for a fuzz target into dir (created when missing).
#include "tests/support/ExifJpegBuilder.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace {

std::vector<std::pair<std::string, std::vector<std::uint8_t>>> ExifSeeds() {
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> Seeds;
    auto Add = [&Seeds](const std::string& Name, const ExifJpegBuilder& B) {
        Seeds.emplace_back(Name, B.Build());
    };
    // Small thumbnails and main images keep the seeds short.
    ExifJpegBuilder Base;
    Base.ThumbWidth = 32;
    Base.ThumbHeight = 24;
    Base.MainWidth = 16;
    Base.MainHeight = 16;

    Add("mm_default.jpg", Base);
    {
        ExifJpegBuilder B = Base;
        B.BigEndian = false;
        B.WithApp0 = true;
        Add("ii_app0.jpg", B);
    }
    {
        ExifJpegBuilder B = Base;
        B.Software = "@@PTVO0A";
        B.Orientation = 6;
        B.SubSecTime = "05";
        B.UserComment = "line one\r\nline two";
        B.MakerNote = std::string("@@PTVO\0\0\0\0\x19"
                                  "1\x19"
                                  "2\x19"
                                  "3",
                                  16);
        B.Tags.push_back(ExifTag::Rational(ExifDir::Exif, 0x829A, 1, 250));
        B.Tags.push_back(ExifTag::Rational(ExifDir::Exif, 0x829D, 28, 10));
        B.Tags.push_back(ExifTag::SRational(ExifDir::Exif, 0x9204, -1, 3));
        B.Tags.push_back(ExifTag::Short(ExifDir::Exif, 0x8827, {200}));
        B.Tags.push_back(ExifTag::Short(ExifDir::Exif, 0x9209, {1}));
        B.Tags.push_back(ExifTag::Long(ExifDir::Exif, 0xA002, {640}));
        Add("camera_values.jpg", B);
    }
    {
        ExifJpegBuilder B = Base;
        B.WithThumbnail = false;
        Add("no_thumbnail.jpg", B);
    }
    {
        ExifJpegBuilder B = Base;
        B.ThumbCompression = 1;
        Add("uncompressed_thumb.jpg", B);
    }
    {
        ExifJpegBuilder B = Base;
        B.Tags.push_back(ExifTag::Raw(ExifDir::Ifd1, 0x0103, 4, 1, 0x60000));
        Add("compression_long.jpg", B);
    }
    {
        ExifJpegBuilder B = Base;
        B.DateTime.reset();
        B.Tags.push_back(ExifTag::Short(ExifDir::Ifd0, 0x0132, {1, 2}).WithCount(10));
        B.Tags.push_back(ExifTag::Raw(ExifDir::Exif, 0x9003, 2, 20, 0xFFFFFFF0));
        Add("bad_date_types.jpg", B);
    }
    {
        ExifJpegBuilder B = Base;
        B.BeforeApp1 = JpegSegment(0xFE, 49); // COM: APP1 at 55
        Add("app1_late.jpg", B);
    }
    {
        ExifJpegBuilder B = Base;
        B.Ifd1LinkOverride = 8; // IFD1 is IFD0 again
        B.Tags.push_back(ExifTag::Raw(ExifDir::Ifd0, 0x8769, 4, 1, 8));
        Add("directory_loop.jpg", B);
    }
    {
        ExifJpegBuilder B = Base;
        B.Tags.push_back(ExifTag::Raw(ExifDir::Exif, 0x9286, 7, 0x40000000, 0x10));
        B.Tags.push_back(ExifTag::Raw(ExifDir::Exif, 0x829A, 5, 0x20000001, 0xFFFFFFFC));
        Add("huge_counts.jpg", B);
    }
    {
        ExifJpegBuilder B = Base;
        B.App1LengthOverride = 0xFFFF;
        Add("segment_past_end.jpg", B);
    }
    Seeds.emplace_back("plain.jpg", MakePlainJpeg(16, 16));
    return Seeds;
}

} // namespace

int main(int Argc, char** Argv) {
    if (Argc != 3) {
        std::fprintf(stderr, "usage: make_seeds <target-name> <dir>\n");
        return 2;
    }
    const std::string Target = Argv[1];
    const std::filesystem::path Dir = Argv[2];
    std::error_code Ec;
    std::filesystem::create_directories(Dir, Ec);
    // Every target so far reads JPEG files; each gets the EXIF set.
    int Written = 0;
    for (const auto& [Name, Bytes] : ExifSeeds()) {
        if (!WriteBytes((Dir / Name).string(), Bytes)) {
            std::fprintf(stderr, "make_seeds: cannot write %s\n", (Dir / Name).c_str());
            return 1;
        }
        ++Written;
    }
    std::printf("%s: %d seeds in %s\n", Target.c_str(), Written, Dir.c_str());
    return 0;
}
