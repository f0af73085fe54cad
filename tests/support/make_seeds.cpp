// make_seeds <target-name> <dir>: writes a small seed corpus for a fuzz
// target into dir (created when missing): varied EXIF JPEG files for
// fuzz_exif, JPEG streams of varied sampling and coding for fuzz_jpeg,
// undo journals of either format version for fuzz_journal.
#include "exif/Journal.h"
#include "tests/support/CopySegments.h"
#include "tests/support/ExifJpegBuilder.h"
#include "tests/support/ImageBuilder.h"
#include "tests/support/QuickTimeBuilder.h"
#include "tests/support/RawBuilder.h"
#include "tests/support/RestartJpeg.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace {

// Pairs of file name and content, written out by main, which also falls back to this list for a
// target name it does not know. The blocks change their own copy of Base, so nothing set for one
// seed leaks into the next.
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
        // The copies of the dates: XMP, IPTC with its digest, a second image.
        ExifJpegBuilder B = Base;
        // Three segments joined in file order: XMP, IPTC, then the MPF placeholder. They go in
        // behind the EXIF APP1 as one run of bytes.
        std::vector<std::uint8_t> After = XmpSegment(
            "<rdf:Description xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
            "xmp:CreateDate=\"2019-06-15T10:20:30+09:00\"><xmp:ModifyDate>2019-06-15T10:20:30"
            "</xmp:ModifyDate></rdf:Description>");
        const std::vector<std::uint8_t> Iptc = IptcSegment({{55, "20190615"}, {60, "102030+0900"}});
        After.insert(After.end(), Iptc.begin(), Iptc.end());
        const std::vector<std::uint8_t> Mpf = MpfPlaceholder();
        After.insert(After.end(), Mpf.begin(), Mpf.end());
        B.AfterApp1 = After;
        // Bypasses Add because the seed is made from two finished files: B with the placeholder in
        // it, and a plain Base as the second image.
        Seeds.emplace_back("copies.jpg", WithMpfImage(B.Build(), Base.Build()));
    }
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
        // The length is given because the text holds zero bytes: 6 letters and signs, 4 zeros and
        // 6 bytes of separated digits make 16. The literal is split after each \x19, or the digit
        // that follows would be read as part of the hex escape.
        B.MakerNote = std::string("@@PTVO\0\0\0\0\x19"
                                  "1\x19"
                                  "2\x19"
                                  "3",
                                  16);
        // The tags from here on cover the numeric types: unsigned rationals (28/10 is 2.8), a
        // signed one (-1/3), shorts and a long.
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
        // Eleven fields, each closed by the byte 0x19; "eleven" is added after the loop as the
        // twelfth and has no closing byte. Nothing separates the "0100" before them from the first
        // field. The mix holds negative, hexadecimal, space-padded and plain text forms.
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
        // A LONG where a SHORT is usual. Stored big-endian, 0x60000 is the bytes 00 06 00 00: a
        // reader that takes the first two as a SHORT gets 6, one that honours the type gets
        // 393216.
        B.Tags.push_back(ExifTag::Raw(ExifDir::Ifd1, 0x0103, 4, 1, 0x60000));
        Add("compression_long.jpg", B);
    }
    {
        ExifJpegBuilder B = Base;
        // Cleared so that the ill-typed 0x0132 below stands in place of the builder's own
        // DateTime.
        B.DateTime.reset();
        // Two SHORTs are stored while the entry declares ten.
        B.Tags.push_back(ExifTag::Short(ExifDir::Ifd0, 0x0132, {1, 2}).WithCount(10));
        // An ASCII value of the right length, 20 bytes, at an offset near the top of the 32-bit
        // range: 0xFFFFFFF0 + 20 is 0x100000004, which wraps to 4 in 32 bits and would then look
        // like a position inside the file.
        B.Tags.push_back(ExifTag::Raw(ExifDir::Exif, 0x9003, 2, 20, 0xFFFFFFF0));
        Add("bad_date_types.jpg", B);
    }
    {
        ExifJpegBuilder B = Base;
        // The start marker takes 2 bytes, the comment's marker and length 4, its payload 49: 2 + 4
        // + 49 = 55.
        B.BeforeApp1 = JpegSegment(0xFE, 49); // COM: APP1 at 55
        Add("app1_late.jpg", B);
    }
    {
        ExifJpegBuilder B = Base;
        // Offset 8 lies right behind the TIFF header, where IFD0 starts. The Exif pointer below
        // leads there too, so both the chain and the pointer come back to a directory already
        // read.
        B.Ifd1LinkOverride = 8; // IFD1 is IFD0 again
        B.Tags.push_back(ExifTag::Raw(ExifDir::Ifd0, 0x8769, 4, 1, 8));
        Add("directory_loop.jpg", B);
    }
    {
        ExifJpegBuilder B = Base;
        // Declares a value of 1 GiB in a file of small pictures, so a reader must check the count
        // against the file before it reserves memory for it.
        B.Tags.push_back(ExifTag::Raw(ExifDir::Exif, 0x9286, 7, 0x40000000, 0x10));
        // A rational takes 8 bytes, so the size is 0x20000001 * 8 = 0x100000008, which 32 bits cut
        // to 8. The offset 0xFFFFFFFC plus that 8 wraps again, to 4: both the product and the sum
        // need 64-bit arithmetic.
        B.Tags.push_back(ExifTag::Raw(ExifDir::Exif, 0x829A, 5, 0x20000001, 0xFFFFFFFC));
        Add("huge_counts.jpg", B);
    }
    {
        ExifJpegBuilder B = Base;
        // The largest value the two-byte length field can hold.
        B.App1LengthOverride = 0xFFFF;
        Add("segment_past_end.jpg", B);
    }
    // Marker chains that only the walk of every EXIF JPEG gets through.
    {
        ExifJpegBuilder B = Base;
        B.WithThumbnail = false;
        B.BeforeApp1 = JpegSegment(0xE2, 300); // an ICC profile's place
        // Two fill bytes, then the markers FF 01 and FF D0, which carry no length field. A walk
        // that expected one after FF 01 would read FF D0 as a length of 65488 and leap past the
        // EXIF segment.
        B.BeforeApp1.insert(B.BeforeApp1.end(), {0xFF, 0xFF, 0xFF, 0x01, 0xFF, 0xD0});
        Add("icc_fill_standalone.jpg", B);
    }
    {
        ExifJpegBuilder B = Base;
        // 28 characters and the zero byte that ends the XMP signature; without the explicit length
        // that zero would be lost.
        const std::string Xmp("http://ns.adobe.com/xap/1.0/\0", 29);
        B.BeforeApp1 = JpegSegment(0xE1, 100, ' ');
        // Skips the marker and the length, 4 bytes, so the signature opens the payload; the other
        // 71 of its 100 bytes stay spaces. The first APP1 of the file is thus not the EXIF one.
        std::copy(Xmp.begin(), Xmp.end(), B.BeforeApp1.begin() + 4);
        Add("xmp_before_exif.jpg", B);
    }
    Seeds.emplace_back("plain.jpg", MakePlainJpeg(16, 16));
    return Seeds;
}

// A gradient picture encoded with the given subsampling and flags.
std::vector<std::uint8_t> Encode(int Width, int Height, int Subsampling, int Flags) {
    std::vector<std::uint8_t> Pixels(std::size_t(Width) * std::size_t(Height) * 3);
    // Values run from 0 to 250 and repeat only after 251 bytes, so the pattern shifts from row to
    // row instead of forming plain columns.
    for (std::size_t I = 0; I < Pixels.size(); ++I)
        Pixels[I] = static_cast<std::uint8_t>(I * 7 % 251);
    std::vector<std::uint8_t> Out;
    tjhandle H = tjInitCompress();
    if (!H)
        return Out;
    // Starting from null lets TurboJPEG allocate the buffer, which is why tjFree releases it
    // below. The bytes are copied out first, and a failed compression leaves Out empty.
    unsigned char* Jpeg = nullptr;
    unsigned long Size = 0;
    // The 0 after Width is the row pitch and means rows packed without padding, as Pixels holds
    // them.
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
    // Both sides run one pixel past a whole number of 8-pixel blocks (17 is 2 * 8 + 1, 9 is 8 +
    // 1), so the edge blocks are mostly padding.
    Seeds.emplace_back("odd_420.jpg", EncodeJpeg(17, 9));
    Seeds.emplace_back("thumb_160x120.jpg", EncodeJpeg(160, 120, 0xC05020));
    Seeds.emplace_back("gray.jpg", Encode(24, 16, TJSAMP_GRAY, 0));
    Seeds.emplace_back("444.jpg", Encode(24, 16, TJSAMP_444, 0));
    Seeds.emplace_back("422.jpg", Encode(24, 16, TJSAMP_422, 0));
    Seeds.emplace_back("progressive.jpg", Encode(40, 30, TJSAMP_420, TJFLAG_PROGRESSIVE));
    std::vector<std::uint8_t> Cut = EncodeJpeg(32, 24);
    // Keeps the leading half, so the stream stops before its end marker.
    Cut.resize(Cut.size() / 2);
    Seeds.emplace_back("truncated.jpg", Cut);
    return Seeds;
}

// A journal of the format before (version 1), made by hand: a header and
// one photo with a date and a zone, committed.
std::vector<std::uint8_t> JournalVersion1() {
    // Seven bits a byte, lowest first, the top bit set while more follow. 2049 becomes 81 10: its
    // low seven bits are 1, and 2049 >> 7 is 16. Zero still takes one byte.
    auto Varint = [](std::string& Out, std::uint64_t V) {
        for (; V >= 0x80; V >>= 7)
            Out += char(std::uint8_t(V) | 0x80);
        Out += char(V);
    };
    // Frames a payload as type byte, varint length, payload and checksum. The checksum covers the
    // type and the length as well, so it has to be computed after both are in R and before its own
    // bytes are added.
    auto Record = [&](std::string& Out, char Type, const std::string& Payload) {
        std::string R(1, Type);
        Varint(R, Payload.size());
        R += Payload;
        // CRC-32 bit by bit in its reflected form: it starts from all ones, and the inversion is
        // left to the loop that stores it, low byte first.
        std::uint32_t C = 0xFFFFFFFFu;
        for (const char Ch : R) {
            C ^= std::uint8_t(Ch);
            for (int K = 0; K < 8; ++K)
                C = (C & 1) != 0 ? 0xEDB88320u ^ (C >> 1) : C >> 1;
        }
        for (int I = 0; I < 4; ++I)
            R += char(std::uint8_t(~C >> (8 * I)));
        Out += R;
    };
    std::string H(8, '\x01');
    // Each text is preceded by its length; the empty third one is therefore a single zero byte,
    // not nothing.
    for (const std::string S : {"20241212-104000-000001", "set --date x p", ""}) {
        Varint(H, S.size());
        H += S;
    }
    std::string P;
    Varint(P, 0);
    // The length of the path that follows; change both together.
    Varint(P, 8);
    P += "/p/a.jpg";
    // 2049 and 3456789 are the same numbers JournalSeeds uses for Device and Size.
    for (const std::uint64_t V : {2049u, 77u, 3456789u})
        Varint(P, V);
    // Eight bytes of fixed width, unlike the varints before them.
    P += std::string(8, '\x02');
    // E8 07 is the varint 1000 (104 + 7 * 128), the offset JournalSeeds gives DateTimeOriginal,
    // and 0x13 is 19, the length of each date. The two dates follow back to back, so only that
    // length tells where the first ends.
    P += std::string("\x02\x00\x00\xE8\x07\x13", 6) + "2019:01:02 03:04:052024:05:06 07:08:09";
    // The same shape for the zone: CC 08 is 1100 (76 + 8 * 128), and 6 is the length of each of
    // the two zone texts.
    P += std::string("\x03\x00\xCC\x08\x06", 5) + "+01:00+09:00";
    std::string Out = std::string("DTRJ\x01", 5);
    Record(Out, 'H', H);
    Record(Out, 'P', P);
    // The commit record has no payload: type, a zero length and four checksum bytes, 6 bytes in
    // all. It comes last, after the photo it confirms.
    Record(Out, 'C', "");
    return {Out.begin(), Out.end()};
}

// Journals as the writer makes them (version 2) into Dir, and one of
// version 1.
bool JournalSeeds(const std::filesystem::path& Dir, int& Written) {
    // Fills a photo record with fixed values, so that the journals differ by path and by whether a
    // zone was changed too.
    auto Photo = [](const std::string& Path, bool Zone) {
        TJournalPhoto P;
        P.Path = Path;
        P.Device = 2049;
        P.Inode = 5000000 + Path.size();
        P.Size = 3456789;
        // Read as nanoseconds since 1970, this is the moment named in the id that JournalVersion1
        // writes.
        P.Modified = 1734000000123456789;
        P.Fields = {
            {TFieldKind::DateTimeOriginal, 1000, "2019:01:02 03:04:05", "2024:05:06 07:08:09"},
            {TFieldKind::DateTime, 812, "2019:01:02 03:04:05", "2024:05:06 07:08:09"},
            {TFieldKind::DateTimeDigitized, 1020, "    :  :     :  :  ", "2024:05:06 07:08:09"}};
        if (Zone)
            P.Fields.push_back({TFieldKind::OffsetTimeOriginal, 1100, "+01:00", "+09:00"});
        return P;
    };
    std::string Set;
    {
        // The complete case: photos added, synced, then committed. Two paths share a long folder
        // prefix and one lies elsewhere, and photos with and without a zone are mixed. The id is
        // taken before the journal goes out of scope, since the undo journal below refers to it.
        TJournal J(Dir.string(), "set --date '2024:05:06 07:08:09' --tz +09:00 photos");
        J.Add(Photo("/home/u/Pictures/2024/IMG_0001.JPG", true));
        J.Add(Photo("/home/u/Pictures/2024/IMG_0002.JPG", false));
        J.Add(Photo("/elsewhere/x.jpg", true));
        if (!J.Sync() || !J.Commit())
            return false;
        Set = J.Id();
    }
    {
        TJournal J(Dir.string(), "shift --by +1:00 photos"); // cut short: no mark
        J.Add(Photo("/p/a.jpg", false));
        // Synced but not committed, so the photo is on record while the run counts as unfinished.
        if (!J.Sync())
            return false;
    }
    {
        // Names the first journal's id both in its command text and as a separate argument.
        TJournal J(Dir.string(), "undo " + Set, Set); // nothing was to write
        if (!J.Commit())
            return false;
    }
    // Counted only once all three journals have gone through; a failure returns before this and
    // main reports no count.
    Written += 3;
    if (!WriteBytes((Dir / "version1.journal").string(), JournalVersion1()))
        return false;
    Written += 1;
    return true;
}

} // namespace

// Videos built box by box: both versions, moov after mdat, keys, udta and
// the XMP box.
// Pictures built box by box and chunk by chunk: HEIF items in mdat, in
// idat and in several extents, each iloc version; PNG eXIf and XMP; WebP.
// JPEGs with restart markers for fuzz_strips: each sampling, markers every
// row, every few rows and every few MCUs.
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> StripSeeds() {
    // The numbers are width, height, then after the sampling restart rows, restart MCUs, quality
    // and texture seed. At 4:2:0, 67 x 45 is 5 x 3 MCUs, so its markers follow MCUs 5 and 10. At
    // 4:4:4, 40 x 40 has 5 MCUs a row and a marker every 3, so markers also fall inside rows.
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> Seeds;
    Seeds.emplace_back("420_rows.jpg",
                       EncodeRestartJpeg({67, 45, TJpegSampling::S420, 1, 0, 75, 1}));
    Seeds.emplace_back("422_rows2.jpg",
                       EncodeRestartJpeg({64, 48, TJpegSampling::S422, 2, 0, 75, 2}));
    Seeds.emplace_back("444_mcus3.jpg",
                       EncodeRestartJpeg({40, 40, TJpegSampling::S444, 0, 3, 75, 3}));
    Seeds.emplace_back("440_rows.jpg",
                       EncodeRestartJpeg({33, 65, TJpegSampling::S440, 1, 0, 75, 4}));
    Seeds.emplace_back("grey_rows.jpg",
                       EncodeRestartJpeg({48, 48, TJpegSampling::Grey, 1, 0, 75, 5}));
    Seeds.emplace_back("no_restarts.jpg", EncodeJpeg(32, 24));
    return Seeds;
}

// One TIFF block and one XMP packet are reused in every container, so the seeds differ in how the
// metadata is wrapped and not in what it says.
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> PictureSeeds() {
    const std::string Xmp = "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF><rdf:Description "
                            "xmlns:xmp='http://ns.adobe.com/xap/1.0/' "
                            "xmp:CreateDate='2019-06-15T10:20:30+09:00'/></rdf:RDF></x:xmpmeta>";
    const std::vector<std::uint8_t> Tiff =
        TiffWithDates("2019:06:15 10:20:30", "2019:06:16 08:00:00");
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> Out;
    // Version 0 keeps both items in mdat with no base offset. From version 1 on the XMP item moves
    // to idat, which needs the construction method field that version 0 lacks. Version 2 also has
    // 8-byte base offsets and cuts the EXIF item into several extents.
    for (int Version = 0; Version <= 2; ++Version) {
        THeifRecipe S;
        S.IlocVersion = Version;
        S.BaseSize = Version == 2 ? 8 : 0;
        S.Items.push_back(THeifItemRecipe::Exif(1, Tiff));
        S.Items.push_back(THeifItemRecipe::Xmp(2, Xmp));
        if (Version >= 1)
            S.Items[1].Method = 1;
        if (Version == 2)
            S.Items[0].Cuts = {30, 40};
        Out.emplace_back("heif_iloc_v" + std::to_string(Version) + ".heic", HeifFile(S));
    }
    Out.emplace_back("exif.png",
                     PngFile({{"eXIf", Tiff}, {"iTXt", ITxt("XML:com.adobe.xmp", Xmp)}}));
    // WebP chunk names are four characters, so the space in "XMP " belongs to the name.
    Out.emplace_back("exif.webp", WebpFile({{"EXIF", Tiff}, {"XMP ", BytesOf(Xmp)}}));
    return Out;
}

std::vector<std::pair<std::string, std::vector<std::uint8_t>>> VideoSeeds() {
    const std::uint64_t T = QtCount(2019, 6, 15, 10, 20, 30);
    // The first file has 32-bit times (version 0) and moov ahead of the media data; the second has
    // 64-bit times and moov behind it, and repeats the date in udta, keys and an XMP box. "\xA9"
    // is split from "day" because d and a are hex digits and would join the escape.
    return {
        {"v0.mp4",
         QtFile({QtBox::Ftyp(), QtBox("moov", {QtBox::Mvhd(0, T, T), QtBox::Trak(0, T, T)}),
                 QtBox::Mdat(32)})},
        {"v1-late.mov",
         QtFile({QtBox::Ftyp("qt  "), QtBox::Mdat(32),
                 QtBox("moov",
                       {QtBox::Mvhd(1, T, T), QtBox::Trak(1, T, T), QtBox::Trak(1, T, T, "soun"),
                        QtBox("udta", {QtBox::UdtaText("\xA9"
                                                       "day",
                                                       "2019-06-15T10:20:30+0900")}),
                        QtBox::Keys(
                            {{"com.apple.quicktime.creationdate", "2019-06-15T10:20:30+09:00"}})}),
                 QtBox::XmpUuid("<x:xmpmeta xmlns:xmp='http://ns.adobe.com/xap/1.0/' "
                                "xmp:CreateDate='2019-06-15T10:20:30'/>")})},
    };
}

// RAW headers built directory by directory: both byte orders, ORF's magic,
// BigTIFF, a CR3 with its CMT blocks, a RW2 and a RAF with their JPEGs.
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> RawSeeds() {
    const std::string D = "2019:06:15 10:20:30";
    // The 24 x 16 previews keep the files short. The CR3 count is given in UTC: 10:20:30 at +02:00
    // is 08:20:30, hence the 8 passed to QtCount.
    return {
        {"ii.nef", CameraRaw(false, RawTiff::TMagic::Tiff, D, "+09:00", 6, 24, 16).Build()},
        {"mm.pef", CameraRaw(true, RawTiff::TMagic::Tiff, D, "+09:00", 1, 24, 16).Build()},
        {"iiro.orf", CameraRaw(false, RawTiff::TMagic::Orf, D, "-05:00", 8, 24, 16).Build()},
        {"big.tif", CameraRaw(true, RawTiff::TMagic::Big, D, "+00:00", 3, 24, 16).Build()},
        {"c.cr3", CanonCr3(false, D, "+02:00", QtCount(2019, 6, 15, 8, 20, 30))},
        {"p.rw2", PanasonicRw2(D)},
        {"f.raf", FujifilmRaf(D)},
    };
}

// File names of the forms the name-date table knows and Takeout sidecars.
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> NameSeeds() {
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> Seeds;
    // These texts are the seeds' contents, not pictures. The timestamp in the sidecar counts
    // seconds since 1970 and comes to 10:20:30 UTC, on the same day as the names.
    const char* Texts[] = {
        "IMG_20190615_102030.jpg",
        "PXL_20190615_102030123.jpg",
        "2019-06-15 10.20.30.jpg",
        "Screenshot_20190615-102030.png",
        "IMG-20190615-WA0001.jpg",
        "signal-2019-06-15-102030.jpg",
        "{\"title\": \"a.jpg\", \"photoTakenTime\": {\"timestamp\": \"1560594030\", "
        "\"formatted\": \"15 Jun 2019\"}}",
    };
    // Seeds are numbered by position, so a text put in the middle renames those after it.
    int N = 0;
    for (const char* T : Texts) {
        const std::string S = T;
        Seeds.emplace_back("name" + std::to_string(N++),
                           std::vector<std::uint8_t>(S.begin(), S.end()));
    }
    return Seeds;
}

// XMP sidecars as darktable, digiKam and Lightroom write them, and paths of
// shots.
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> SidecarSeeds() {
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> Seeds;
    const char* Texts[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"
        "<rdf:RDF><rdf:Description xmlns:exif=\"http://ns.adobe.com/exif/1.0/\" "
        "exif:DateTimeOriginal=\"2019:06:15 10:20:30\"/></rdf:RDF></x:xmpmeta>\n",
        "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n<x:xmpmeta "
        "xmlns:x=\"adobe:ns:meta/\"><rdf:RDF><rdf:Description "
        "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:CreateDate=\"2019-06-15T10:20:30+02:00\" "
        "xmp:MetadataDate=\"2019-06-15\"/></rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>",
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF><rdf:Description "
        "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
        "xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\"><xmp:ModifyDate>2019-06-15T10:"
        "20:30.00+02:00</xmp:ModifyDate><photoshop:DateCreated>2019-06-15T10:20:30</"
        "photoshop:DateCreated></rdf:Description></rdf:RDF></x:xmpmeta>",
        "a/b/DSC_0001.NEF.xmp",
        "IMG_0001.JPG",
    };
    int N = 0;
    for (const char* T : Texts) {
        // Built from the C string, so the closing zero byte is not part of the seed.
        const std::string S = T;
        Seeds.emplace_back("sidecar" + std::to_string(N++),
                           std::vector<std::uint8_t>(S.begin(), S.end()));
    }
    return Seeds;
}

// Picks the seed list by target name and writes each entry into the folder. Returns 2 for a wrong
// number of arguments, 1 when a write fails and 0 when everything was written.
int main(int Argc, char** Argv) {
    if (Argc != 3) {
        std::fprintf(stderr, "usage: make_seeds <target-name> <dir>\n");
        return 2;
    }
    const std::string Target = Argv[1];
    const std::filesystem::path Dir = Argv[2];
    // Passed so that create_directories does not throw. Its value is not looked at: a folder that
    // could not be made shows up as a failed write.
    std::error_code Ec;
    std::filesystem::create_directories(Dir, Ec);
    int Written = 0;
    // Handled apart from the lists below because TJournal writes its own files into the folder
    // instead of returning bytes.
    if (Target == "fuzz_journal") {
        if (!JournalSeeds(Dir, Written)) {
            std::fprintf(stderr, "make_seeds: cannot write journals into %s\n", Dir.c_str());
            return 1;
        }
        std::printf("%s: %d seeds in %s\n", Target.c_str(), Written, Dir.c_str());
        return 0;
    }
    // fuzz_jpeg takes JPEG streams, fuzz_quicktime videos, fuzz_pictures
    // HEIF, PNG and WebP pictures; every other target reads photo files.
    for (const auto& [Name, Bytes] : Target == "fuzz_jpeg"        ? JpegSeeds()
                                     : Target == "fuzz_quicktime" ? VideoSeeds()
                                     : Target == "fuzz_pictures"  ? PictureSeeds()
                                     : Target == "fuzz_raw"       ? RawSeeds()
                                     : Target == "fuzz_names"     ? NameSeeds()
                                     : Target == "fuzz_sidecar"   ? SidecarSeeds()
                                     : Target == "fuzz_strips"    ? StripSeeds()
                                                                  : ExifSeeds()) {
        // The first failure ends the run; seeds written before it stay in the folder.
        if (!WriteBytes((Dir / Name).string(), Bytes)) {
            std::fprintf(stderr, "make_seeds: cannot write %s\n", (Dir / Name).c_str());
            return 1;
        }
        ++Written;
    }
    std::printf("%s: %d seeds in %s\n", Target.c_str(), Written, Dir.c_str());
    return 0;
}
