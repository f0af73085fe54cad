// make_seeds <target-name> <dir>: writes a small seed corpus for a fuzz
// target into dir (created when missing): varied EXIF JPEG files for
// fuzz_exif, JPEG streams of varied sampling and coding for fuzz_jpeg.
#include "tests/support/ExifJpegBuilder.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace {

// Each variant starts from a fresh copy of Base, so a change made for one seed cannot leak into
// the next.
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
        // The explicit length keeps the zero bytes, at which a plain C string would end: 6
        // letters, 4 zeros, then 0x19 and a digit three times make 16. The literal is split after
        // each \x19 because a following digit would be read as part of the hex escape.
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
        // The maker viewer's settings record: twelve fields behind "@@PTVO".
        ExifJpegBuilder B = Base;
        B.Software = "@@PTVO10";
        std::string Note = "@@PTVO0100";
        // Each of these eleven strings is closed by a 0x19 byte, the first running straight on
        // from "0100"; the twelfth, "eleven", is added after the loop without one.
        for (const char* Field :
             {"6", "-1500", "8", "70000", "a0", "78", "10", " 20", "FFFFFFFF", "1e0", "tone"})
            Note += std::string(Field) + '\x19';
        B.MakerNote = Note + "eleven";
        Add("viewer_settings.jpg", B);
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
        // This takes the place of the default Compression tag. As a big-endian LONG, 0x60000 is
        // the bytes 00 06 00 00: read whole it is 393216, but its first two bytes read as a SHORT
        // give 6.
        B.Tags.push_back(ExifTag::Raw(ExifDir::Ifd1, 0x0103, 4, 1, 0x60000));
        Add("compression_long.jpg", B);
    }
    {
        ExifJpegBuilder B = Base;
        B.DateTime.reset();
        // Two SHORT values are stored while ten, or 20 bytes, are declared.
        B.Tags.push_back(ExifTag::Short(ExifDir::Ifd0, 0x0132, {1, 2}).WithCount(10));
        // The offset lies near the top of the 32-bit range: 0xFFFFFFF0 + 20 is 0x100000004, which
        // wraps to 4 in 32-bit arithmetic.
        B.Tags.push_back(ExifTag::Raw(ExifDir::Exif, 0x9003, 2, 20, 0xFFFFFFF0));
        Add("bad_date_types.jpg", B);
    }
    {
        ExifJpegBuilder B = Base;
        // SOI takes 2 bytes and the segment 2 + 2 + 49 = 53, hence 55.
        B.BeforeApp1 = JpegSegment(0xFE, 49); // COM: APP1 at 55
        Add("app1_late.jpg", B);
    }
    {
        ExifJpegBuilder B = Base;
        B.Ifd1LinkOverride = 8; // IFD1 is IFD0 again
        // The Exif pointer leads back to IFD0 too, so the loop is reachable through a
        // sub-directory as well as through the next-directory link.
        B.Tags.push_back(ExifTag::Raw(ExifDir::Ifd0, 0x8769, 4, 1, 8));
        Add("directory_loop.jpg", B);
    }
    {
        ExifJpegBuilder B = Base;
        B.Tags.push_back(ExifTag::Raw(ExifDir::Exif, 0x9286, 7, 0x40000000, 0x10));
        // A RATIONAL takes 8 bytes, so 0x20000001 of them need 0x100000008 bytes, which wraps to
        // just 8 in 32 bits.
        B.Tags.push_back(ExifTag::Raw(ExifDir::Exif, 0x829A, 5, 0x20000001, 0xFFFFFFFC));
        Add("huge_counts.jpg", B);
    }
    {
        ExifJpegBuilder B = Base;
        B.App1LengthOverride = 0xFFFF;
        Add("segment_past_end.jpg", B);
    }
    // Marker chains that only the walk of every EXIF JPEG gets through.
    {
        ExifJpegBuilder B = Base;
        B.WithThumbnail = false;
        B.BeforeApp1 = JpegSegment(0xE2, 300); // an ICC profile's place
        // Two fill bytes precede the marker FF 01, and FF D0 follows it. Neither marker has a
        // length field, so a walk that read one here would lose its place before APP1.
        B.BeforeApp1.insert(B.BeforeApp1.end(), {0xFF, 0xFF, 0xFF, 0x01, 0xFF, 0xD0});
        Add("icc_fill_standalone.jpg", B);
    }
    {
        ExifJpegBuilder B = Base;
        const std::string Xmp("http://ns.adobe.com/xap/1.0/\0", 29);
        B.BeforeApp1 = JpegSegment(0xE1, 100, ' ');
        // The first 4 bytes are the marker and the length, which must stay; the 29-byte
        // identifier, its zero byte included, overwrites the start of the 100-byte payload.
        std::copy(Xmp.begin(), Xmp.end(), B.BeforeApp1.begin() + 4);
        Add("xmp_before_exif.jpg", B);
    }
    Seeds.emplace_back("plain.jpg", MakePlainJpeg(16, 16));
    return Seeds;
}

// A gradient picture encoded with the given subsampling and flags.
std::vector<std::uint8_t> Encode(int Width, int Height, int Subsampling, int Flags) {
    std::vector<std::uint8_t> Pixels(std::size_t(Width) * std::size_t(Height) * 3);
    for (std::size_t I = 0; I < Pixels.size(); ++I)
        Pixels[I] = static_cast<std::uint8_t>(I * 7 % 251);
    std::vector<std::uint8_t> Out;
    tjhandle H = tjInitCompress();
    if (!H)
        return Out;
    unsigned char* Jpeg = nullptr;
    unsigned long Size = 0;
    // Pitch 0 means tightly packed rows. Jpeg starts null, so the library allocates the buffer,
    // and tjFree must release it whether or not compression worked; a failure returns an empty
    // vector.
    if (tjCompress2(H, Pixels.data(), Width, 0, Height, TJPF_RGB, &Jpeg, &Size, Subsampling, 75,
                    Flags) == 0)
        Out.assign(Jpeg, Jpeg + Size);
    tjFree(Jpeg);
    tjDestroy(H);
    return Out;
}

std::vector<std::pair<std::string, std::vector<std::uint8_t>>> JpegSeeds() {
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> Seeds;
    Seeds.emplace_back("plain.jpg", MakePlainJpeg(16, 16));
    Seeds.emplace_back("one_pixel.jpg", EncodeJpeg(1, 1));
    // 4:2:0 codes blocks of 16x16 pixels, so 17 columns need a second block that is almost all
    // padding, and 9 rows leave the blocks partly filled.
    Seeds.emplace_back("odd_420.jpg", EncodeJpeg(17, 9));
    Seeds.emplace_back("thumb_160x120.jpg", EncodeJpeg(160, 120, 0xC05020));
    Seeds.emplace_back("gray.jpg", Encode(24, 16, TJSAMP_GRAY, 0));
    Seeds.emplace_back("444.jpg", Encode(24, 16, TJSAMP_444, 0));
    Seeds.emplace_back("422.jpg", Encode(24, 16, TJSAMP_422, 0));
    Seeds.emplace_back("progressive.jpg", Encode(40, 30, TJSAMP_420, TJFLAG_PROGRESSIVE));
    std::vector<std::uint8_t> Cut = EncodeJpeg(32, 24);
    // Half the stream is dropped, its end marker included.
    Cut.resize(Cut.size() / 2);
    Seeds.emplace_back("truncated.jpg", Cut);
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
    // An error is not reported here: if the folder is missing, the first WriteBytes fails and the
    // run ends with 1.
    std::filesystem::create_directories(Dir, Ec);
    // fuzz_jpeg takes JPEG streams; every other target reads photo files.
    int Written = 0;
    for (const auto& [Name, Bytes] : Target == "fuzz_jpeg" ? JpegSeeds() : ExifSeeds()) {
        if (!WriteBytes((Dir / Name).string(), Bytes)) {
            std::fprintf(stderr, "make_seeds: cannot write %s\n", (Dir / Name).c_str());
            return 1;
        }
        ++Written;
    }
    std::printf("%s: %d seeds in %s\n", Target.c_str(), Written, Dir.c_str());
    return 0;
}
