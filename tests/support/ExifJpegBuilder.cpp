/*
 * Builds a JPEG in memory whose EXIF block has the tags, offsets and deliberate defects a test
 * asks for. Build collects default tags per directory, merges the caller's tags and omissions,
 * sizes each directory, turns the sizes into offsets, patches the pointer tags and only then
 * writes bytes. Sizing and writing are separate passes that both rely on AreaBytes, so the offsets
 * are right only while the two agree. The layout record is filled along the way with the file
 * position of each value. Small helpers encode images with libjpeg-turbo and read or write whole
 * files.
 */
#include "tests/support/ExifJpegBuilder.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

// The first three tags hold offsets that are known only once the directories are sized, so Build
// adds them as 0 and patches them later. The byte count is known as soon as the thumbnail exists.
constexpr std::uint16_t TagExifIfdPointer = 0x8769;
constexpr std::uint16_t TagGpsIfdPointer = 0x8825;
constexpr std::uint16_t TagJpegIfOffset = 0x0201;
constexpr std::uint16_t TagJpegIfByteCount = 0x0202;

// Bytes per element, indexed by TIFF type: SHORT (3) gives 2, RATIONAL (5) gives 8. Type 0 and
// types above 12 give 0, which makes the declared size 0 and keeps such a tag inline.
std::uint32_t TypeSize(std::uint16_t Type) {
    static constexpr std::uint32_t Sizes[13] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
    return Type <= 12 ? Sizes[Type] : 0;
}

class ByteWriter {
public:
    explicit ByteWriter(bool BigEndian) : FBig(BigEndian) {}
    void U8(std::vector<std::uint8_t>& Out, std::uint64_t V) const {
        Out.push_back(static_cast<std::uint8_t>(V));
    }
    void U16(std::vector<std::uint8_t>& Out, std::uint64_t V) const { Put(Out, V, 2); }
    void U32(std::vector<std::uint8_t>& Out, std::uint64_t V) const { Put(Out, V, 4); }
    void U64(std::vector<std::uint8_t>& Out, std::uint64_t V) const { Put(Out, V, 8); }

private:
    // Appends the low N bytes of V and drops higher bits. 0x1234 with N = 2 becomes 12 34 in
    // big-endian order and 34 12 in little-endian order.
    void Put(std::vector<std::uint8_t>& Out, std::uint64_t V, int N) const {
        for (int I = 0; I < N; ++I) {
            const int Shift = FBig ? 8 * (N - 1 - I) : 8 * I;
            Out.push_back(static_cast<std::uint8_t>(V >> Shift));
        }
    }
    bool FBig;
};

// The value bytes of a tag in the file's byte order.
std::vector<std::uint8_t> EncodeValue(const ExifTag& T, const ByteWriter& W) {
    std::vector<std::uint8_t> Out;
    // Numeric types take their values from Numbers, the others, unknown types included, from
    // Bytes. A RATIONAL is two entries in Numbers, so writing each as 32 bits gives its 8 bytes.
    // The declared count plays no part here.
    switch (T.Type) {
    case 3:
    case 8:
        for (std::uint64_t N : T.Numbers)
            W.U16(Out, N);
        break;
    case 4:
    case 5:
    case 9:
    case 10:
    case 11:
        for (std::uint64_t N : T.Numbers)
            W.U32(Out, N);
        break;
    case 12:
        for (std::uint64_t N : T.Numbers)
            W.U64(Out, N);
        break;
    default:
        Out = T.Bytes;
        break;
    }
    return Out;
}

// One IFD: its entries in writing order and its place in the TIFF data. Offset must be set before
// WriteDirectory runs, since the value offsets are counted from it.
struct Directory {
    std::vector<ExifTag> Tags;
    std::uint32_t Offset = 0; // TIFF-relative
    std::uint32_t Size = 0;   // entries + next link + value area
};

// Declared size, or 0 for types outside 1-12 (written inline).
std::uint64_t DeclaredSize(const ExifTag& T) {
    // Widened to 64 bits before multiplying, because a test may declare a count near the 32-bit
    // limit.
    return std::uint64_t(T.Count) * TypeSize(T.Type);
}

// Bytes the value takes in the value area (0 when it sits in the entry).
std::uint32_t AreaBytes(const ExifTag& T, const ByteWriter& W) {
    // The declared size decides between inline and offset, not the data present: a SHORT tag with
    // two numbers but count 10 declares 20 bytes, so its 4 real bytes go to the value area and are
    // padded with zeros to 20.
    if (T.RawField || DeclaredSize(T) <= 4)
        return 0;
    std::uint64_t N = EncodeValue(T, W).size();
    // Pad short data up to the declared size, but never write megabytes for
    // a count that is meant to be absurd.
    if (DeclaredSize(T) <= 65536)
        N = std::max<std::uint64_t>(N, DeclaredSize(T));
    // Rounds up to an even length so the next value starts on a word boundary: 9 bytes take 10, 20
    // stay 20.
    return static_cast<std::uint32_t>((N + 1) & ~std::uint64_t(1)); // word aligned
}

// Entry count (2), 12 bytes per entry, next-directory link (4), then the value area. Two dates of
// 20 bytes each give 2 + 24 + 4 + 40 = 70. This must match what WriteDirectory emits, or every
// later offset shifts.
std::uint32_t DirectorySize(const Directory& D, const ByteWriter& W) {
    std::uint32_t Size = 2 + 12 * static_cast<std::uint32_t>(D.Tags.size()) + 4;
    for (const ExifTag& T : D.Tags)
        Size += AreaBytes(T, W);
    return Size;
}

void Apply(std::vector<ExifTag>& Defaults, const std::vector<ExifTag>& Extra, ExifDir Dir,
           const std::vector<std::pair<ExifDir, std::uint16_t>>& Omit) {
    // Omissions come first and touch defaults only. A tag that is both omitted and supplied by the
    // test is therefore still written, but at the end instead of in the default's place.
    std::erase_if(Defaults, [&](const ExifTag& T) {
        return std::find(Omit.begin(), Omit.end(), std::make_pair(Dir, T.Tag)) != Omit.end();
    });
    // Marks slots already taken, so a second extra tag with the same number is appended as a
    // duplicate entry instead of overwriting the first. Entries are not sorted by tag number.
    std::vector<bool> Replaced(Defaults.size(), false);
    for (const ExifTag& T : Extra) {
        if (T.Dir != Dir)
            continue;
        bool Done = false;
        for (std::size_t I = 0; I < Defaults.size() && !Done; ++I)
            if (!Replaced[I] && Defaults[I].Tag == T.Tag) {
                Defaults[I] = T;
                Replaced[I] = true;
                Done = true;
            }
        if (!Done) {
            Defaults.push_back(T);
            Replaced.push_back(true);
        }
    }
}

// Writes the directory at D.Offset (Tiff must already be that long) and
// records where each value went.
void WriteDirectory(std::vector<std::uint8_t>& Tiff, const Directory& D, std::uint32_t Next,
                    const ByteWriter& W, std::int64_t TiffPos, ExifJpegLayout& L) {
    W.U16(Tiff, D.Tags.size());
    std::uint32_t Area = D.Offset + 2 + 12 * static_cast<std::uint32_t>(D.Tags.size()) + 4;
    // Values are held back because the next-directory link has to stand between the last entry and
    // the value area.
    std::vector<std::uint8_t> Values;
    for (const ExifTag& T : D.Tags) {
        // The value field starts 8 bytes into the entry, after tag (2), type (2) and count (4). It
        // has to be computed before the entry is written, while Tiff.size() is still the entry's
        // start.
        const std::int64_t FieldPos = TiffPos + static_cast<std::int64_t>(Tiff.size()) + 8;
        W.U16(Tiff, T.Tag);
        W.U16(Tiff, T.Type);
        W.U32(Tiff, T.Count);
        const std::uint32_t Bytes = AreaBytes(T, W);
        if (T.RawField) {
            W.U32(Tiff, *T.RawField);
            L.Tags.push_back({T.Dir, T.Tag, FieldPos, false});
        } else if (Bytes == 0) {
            std::vector<std::uint8_t> V = EncodeValue(T, W);
            // The field is exactly 4 bytes: shorter data is padded with zeros behind it, longer
            // data is cut. A single SHORT 1 in big-endian order gives 00 01 00 00.
            V.resize(4, 0);
            Tiff.insert(Tiff.end(), V.begin(), V.end());
            L.Tags.push_back({T.Dir, T.Tag, FieldPos, false});
        } else {
            W.U32(Tiff, Area);
            std::vector<std::uint8_t> V = EncodeValue(T, W);
            V.resize(Bytes, 0);
            Values.insert(Values.end(), V.begin(), V.end());
            // The entry stores Area relative to the TIFF header, while the layout wants a file
            // offset, hence the added TiffPos.
            L.Tags.push_back({T.Dir, T.Tag, TiffPos + Area, true});
            Area += Bytes;
        }
    }
    W.U32(Tiff, Next);
    Tiff.insert(Tiff.end(), Values.begin(), Values.end());
}

// With duplicate entries the last one decides: if it is inline or raw the result is -1, even when
// an earlier one was stored at an offset.
std::int64_t LastAt(const ExifJpegLayout& L, ExifDir Dir, std::uint16_t Tag) {
    std::int64_t Ofs = -1;
    for (const ExifJpegLayout::Placed& P : L.Tags)
        if (P.Dir == Dir && P.Tag == Tag)
            Ofs = P.AtOffset ? P.ValueOfs : -1;
    return Ofs;
}

} // namespace

ExifTag ExifTag::Ascii(ExifDir Dir, std::uint16_t Tag, const std::string& Text,
                       std::optional<std::uint32_t> Count) {
    ExifTag T;
    T.Dir = Dir;
    T.Tag = Tag;
    T.Type = 2;
    T.Bytes.assign(Text.begin(), Text.end());
    T.Bytes.push_back(0);
    // The zero byte is added whatever Count says, so an explicit Count changes only the
    // declaration. A 19-character date gives 20 bytes and count 20.
    T.Count = Count.value_or(static_cast<std::uint32_t>(T.Bytes.size()));
    return T;
}

ExifTag ExifTag::Undefined(ExifDir Dir, std::uint16_t Tag, const std::string& Bytes) {
    ExifTag T;
    T.Dir = Dir;
    T.Tag = Tag;
    T.Type = 7;
    T.Bytes.assign(Bytes.begin(), Bytes.end());
    // No zero byte is added, so the count is exactly the number of bytes passed in.
    T.Count = static_cast<std::uint32_t>(T.Bytes.size());
    return T;
}

ExifTag ExifTag::Short(ExifDir Dir, std::uint16_t Tag, std::vector<std::uint64_t> Values) {
    ExifTag T;
    T.Dir = Dir;
    T.Tag = Tag;
    T.Type = 3;
    // The count is taken before Values is moved from.
    T.Count = static_cast<std::uint32_t>(Values.size());
    T.Numbers = std::move(Values);
    return T;
}

ExifTag ExifTag::Long(ExifDir Dir, std::uint16_t Tag, std::vector<std::uint64_t> Values) {
    ExifTag T = Short(Dir, Tag, std::move(Values));
    T.Type = 4;
    return T;
}

ExifTag ExifTag::Rational(ExifDir Dir, std::uint16_t Tag, std::uint32_t Num, std::uint32_t Den) {
    ExifTag T;
    T.Dir = Dir;
    T.Tag = Tag;
    T.Type = 5;
    // One RATIONAL is one element to the count, though it fills two slots in Numbers.
    T.Count = 1;
    T.Numbers = {Num, Den};
    return T;
}

ExifTag ExifTag::SRational(ExifDir Dir, std::uint16_t Tag, std::int32_t Num, std::int32_t Den) {
    // The casts keep the two's complement bits, so -1 is written as FF FF FF FF; only the type
    // tells a reader that it is signed.
    ExifTag T =
        Rational(Dir, Tag, static_cast<std::uint32_t>(Num), static_cast<std::uint32_t>(Den));
    T.Type = 10;
    return T;
}

ExifTag ExifTag::Raw(ExifDir Dir, std::uint16_t Tag, std::uint16_t Type, std::uint32_t Count,
                     std::uint32_t Field) {
    ExifTag T;
    T.Dir = Dir;
    T.Tag = Tag;
    T.Type = Type;
    T.Count = Count;
    // A set RawField overrides any value data, takes no space in the value area and keeps Build
    // from patching the entry.
    T.RawField = Field;
    return T;
}

std::vector<std::uint8_t> ExifJpegBuilder::Build(ExifJpegLayout* LayoutOut) const {
    ExifJpegLayout L;
    const ByteWriter W(BigEndian);

    // Default tags of each directory.
    Directory Ifd0, Exif, Ifd1, Gps;
    // The GPS directory and its pointer exist only if a test supplies a GPS tag. The pointer must
    // be added before sizing because it lengthens IFD0 by 12 bytes.
    const bool WithGps = std::any_of(Tags.begin(), Tags.end(),
                                     [](const ExifTag& T) { return T.Dir == ExifDir::Gps; });
    if (!Make.empty())
        Ifd0.Tags.push_back(ExifTag::Ascii(ExifDir::Ifd0, 0x010F, Make));
    if (!Model.empty())
        Ifd0.Tags.push_back(ExifTag::Ascii(ExifDir::Ifd0, 0x0110, Model));
    if (Orientation)
        Ifd0.Tags.push_back(ExifTag::Short(ExifDir::Ifd0, 0x0112, {*Orientation}));
    if (!Software.empty())
        Ifd0.Tags.push_back(ExifTag::Ascii(ExifDir::Ifd0, 0x0131, Software));
    if (DateTime)
        Ifd0.Tags.push_back(ExifTag::Ascii(ExifDir::Ifd0, 0x0132, *DateTime));
    Ifd0.Tags.push_back(ExifTag::Long(ExifDir::Ifd0, TagExifIfdPointer, {0}));
    if (WithGps)
        Ifd0.Tags.push_back(ExifTag::Long(ExifDir::Ifd0, TagGpsIfdPointer, {0}));

    if (DateTimeOriginal)
        Exif.Tags.push_back(ExifTag::Ascii(ExifDir::Exif, 0x9003, *DateTimeOriginal));
    if (DateTimeDigitized)
        Exif.Tags.push_back(ExifTag::Ascii(ExifDir::Exif, 0x9004, *DateTimeDigitized));
    if (MakerNote)
        Exif.Tags.push_back(ExifTag::Undefined(ExifDir::Exif, 0x927C, *MakerNote));
    if (UserComment)
        Exif.Tags.push_back(ExifTag::Undefined(ExifDir::Exif, 0x9286,
                                               std::string("ASCII\0\0\0", 8) + *UserComment));
    if (SubSecTime)
        Exif.Tags.push_back(ExifTag::Ascii(ExifDir::Exif, 0x9290, *SubSecTime));

    std::vector<std::uint8_t> Thumb;
    // The thumbnail has to exist before IFD1 is assembled, because its size goes into the byte
    // count tag.
    if (WithThumbnail)
        Thumb = ThumbnailBytes ? *ThumbnailBytes : EncodeJpeg(ThumbWidth, ThumbHeight, 0xC05020);
    if (WithIfd1) {
        Ifd1.Tags.push_back(ExifTag::Short(ExifDir::Ifd1, 0x0103, {ThumbCompression}));
        if (WithThumbnail) {
            Ifd1.Tags.push_back(ExifTag::Long(ExifDir::Ifd1, TagJpegIfOffset, {0}));
            Ifd1.Tags.push_back(ExifTag::Long(ExifDir::Ifd1, TagJpegIfByteCount, {Thumb.size()}));
        }
    }

    // Merging has to be finished before any directory is sized, since replacements and omissions
    // change the sizes.
    Apply(Ifd0.Tags, Tags, ExifDir::Ifd0, Omit);
    Apply(Exif.Tags, Tags, ExifDir::Exif, Omit);
    Apply(Ifd1.Tags, Tags, ExifDir::Ifd1, Omit);
    Apply(Gps.Tags, Tags, ExifDir::Gps, Omit);

    // Layout of the TIFF data: header, IFD0, Exif IFD, IFD1, thumbnail.
    Ifd0.Offset = 8;
    // Each offset is the previous offset plus the previous size. With the default settings IFD0
    // has 4 entries and 42 value bytes, so it takes 96 and the Exif IFD starts at 104; that takes
    // 70, so IFD1 starts at 174, takes 42, and the thumbnail lands at 216.
    Ifd0.Size = DirectorySize(Ifd0, W);
    Exif.Offset = Ifd0.Offset + Ifd0.Size;
    Exif.Size = DirectorySize(Exif, W);
    Gps.Offset = Exif.Offset + Exif.Size;
    Gps.Size = WithGps ? DirectorySize(Gps, W) : 0;
    Ifd1.Offset = Gps.Offset + Gps.Size;
    Ifd1.Size = WithIfd1 ? DirectorySize(Ifd1, W) : 0;
    const std::uint32_t ThumbAt = Ifd1.Offset + Ifd1.Size;

    // Pointers that depend on the layout, unless a test replaced them.
    auto Fill = [](Directory& D, std::uint16_t Tag, std::uint64_t Value) {
        // Only a single LONG that is still 0 is patched, so a pointer a test set itself survives.
        // Patching after sizing is harmless because the value stays inline at 4 bytes.
        for (ExifTag& T : D.Tags)
            if (T.Tag == Tag && T.Type == 4 && T.Numbers.size() == 1 && T.Numbers[0] == 0 &&
                !T.RawField)
                T.Numbers[0] = Value;
    };
    Fill(Ifd0, TagExifIfdPointer, Exif.Offset);
    Fill(Ifd0, TagGpsIfdPointer, Gps.Offset);
    Fill(Ifd1, TagJpegIfOffset, ThumbAt);

    // Segments before APP1.
    std::vector<std::uint8_t> Out = {0xFF, 0xD8};
    if (WithApp0) {
        std::vector<std::uint8_t> App0 = {0xFF, 0xE0, static_cast<std::uint8_t>(App0Length >> 8),
                                          static_cast<std::uint8_t>(App0Length)};
        const std::uint8_t Jfif[14] = {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
        // The length field counts its own 2 bytes, so App0Length - 2 payload bytes follow. With 16
        // the 14 JFIF bytes fit exactly; larger values are padded with zeros, smaller ones cut.
        // Testing I + 2 avoids an underflow for lengths 0 and 1.
        for (std::size_t I = 0; I + 2 < App0Length; ++I)
            App0.push_back(I < sizeof Jfif ? Jfif[I] : 0);
        Out.insert(Out.end(), App0.begin(), App0.end());
    }
    Out.insert(Out.end(), BeforeApp1.begin(), BeforeApp1.end());

    L.App1Pos = static_cast<std::int64_t>(Out.size());
    // Marker (2), length (2) and the "Exif" 00 00 signature (6) precede the TIFF data.
    L.TiffPos = L.App1Pos + 10;

    std::vector<std::uint8_t> Tiff;
    if (BigEndian)
        Tiff = {'M', 'M', 0, 42};
    else
        Tiff = {'I', 'I', 42, 0};
    // The overrides change only the number written. The directories stay where the layout put
    // them.
    W.U32(Tiff, Ifd0OffsetOverride.value_or(Ifd0.Offset));
    const std::uint32_t Ifd1Link = Ifd1LinkOverride.value_or(WithIfd1 ? Ifd1.Offset : 0);
    // The order of these writes must follow the order in which the offsets were assigned, because
    // each directory is simply appended to Tiff.
    WriteDirectory(Tiff, Ifd0, Ifd1Link, W, L.TiffPos, L);
    WriteDirectory(Tiff, Exif, 0, W, L.TiffPos, L);
    if (WithGps)
        WriteDirectory(Tiff, Gps, 0, W, L.TiffPos, L);
    if (WithIfd1)
        WriteDirectory(Tiff, Ifd1, 0, W, L.TiffPos, L);
    if (WithThumbnail) {
        L.ThumbOfs = L.TiffPos + static_cast<std::int64_t>(Tiff.size());
        L.ThumbLen = static_cast<std::int64_t>(Thumb.size());
        Tiff.insert(Tiff.end(), Thumb.begin(), Thumb.end());
    }

    // 8 covers the length field itself and the 6-byte signature. An override alters the field, not
    // the bytes that follow.
    L.App1Len = App1LengthOverride.value_or(static_cast<std::uint16_t>(8 + Tiff.size()));
    Out.insert(Out.end(), {0xFF, 0xE1, static_cast<std::uint8_t>(L.App1Len >> 8),
                           static_cast<std::uint8_t>(L.App1Len), 'E', 'x', 'i', 'f', 0, 0});
    Out.insert(Out.end(), Tiff.begin(), Tiff.end());
    Out.insert(Out.end(), AfterApp1.begin(), AfterApp1.end());

    // The main image, without its SOI and JFIF APP0.
    L.MainImageOfs = static_cast<std::int64_t>(Out.size());
    const std::vector<std::uint8_t> Main =
        EncodeJpeg(MainWidth, MainHeight, MainSolid.value_or(0x2060A0), !MainSolid);
    std::size_t From = 2;
    // Skips the encoder's own APP0, whose length counts from byte 4: with length 16 copying starts
    // at 4 + 16 = 20. Without an APP0 it starts right after SOI.
    if (Main.size() > 6 && Main[2] == 0xFF && Main[3] == 0xE0)
        From = 4 + ((std::size_t(Main[4]) << 8) | Main[5]);
    if (From < Main.size())
        Out.insert(Out.end(), Main.begin() + static_cast<std::ptrdiff_t>(From), Main.end());

    L.DateTimeOfs = LastAt(L, ExifDir::Ifd0, 0x0132);
    L.DateTimeOriginalOfs = LastAt(L, ExifDir::Exif, 0x9003);
    L.DateTimeDigitizedOfs = LastAt(L, ExifDir::Exif, 0x9004);
    // Unlike the dates, Orientation is reported when it sits inside the entry, and as -1 when it
    // went to the value area. The last such entry wins.
    for (const ExifJpegLayout::Placed& P : L.Tags)
        if (P.Dir == ExifDir::Ifd0 && P.Tag == 0x0112)
            L.OrientationFieldOfs = P.AtOffset ? -1 : P.ValueOfs;
    if (LayoutOut)
        *LayoutOut = std::move(L);
    return Out;
}

bool ExifJpegBuilder::WriteFile(const std::string& Path, ExifJpegLayout* Layout) const {
    // The layout is filled in by Build, so it is set even when writing fails.
    return WriteBytes(Path, Build(Layout));
}

std::vector<std::uint8_t> EncodeJpeg(int Width, int Height, std::uint32_t Rgb, bool Pattern) {
    if (Width <= 0 || Height <= 0)
        return {};
    std::vector<std::uint8_t> Pixels(std::size_t(Width) * std::size_t(Height) * 3);
    const int R = (Rgb >> 16) & 0xFF, G = (Rgb >> 8) & 0xFF, B = Rgb & 0xFF;
    for (int Y = 0; Y < Height; ++Y)
        for (int X = 0; X < Width; ++X) {
            std::uint8_t* P = &Pixels[(std::size_t(Y) * std::size_t(Width) + std::size_t(X)) * 3];
            if (Pattern) {
                // Averaging the base colour with a 0-254 ramp keeps the result within a byte: red
                // 255 at the right edge of a 64-pixel row gives (255 + 251) / 2 = 253.
                P[0] = static_cast<std::uint8_t>((R + X * 255 / Width) / 2);
                P[1] = static_cast<std::uint8_t>((G + Y * 255 / Height) / 2);
                P[2] = static_cast<std::uint8_t>(B);
            } else {
                P[0] = static_cast<std::uint8_t>(R);
                P[1] = static_cast<std::uint8_t>(G);
                P[2] = static_cast<std::uint8_t>(B);
            }
        }
    tjhandle H = tjInitCompress();
    if (!H)
        return {};
    unsigned char* Jpeg = nullptr;
    unsigned long Size = 0;
    std::vector<std::uint8_t> Out;
    // The library allocates the output buffer because Jpeg starts as null, so it must be released
    // with tjFree. A pitch of 0 means rows without padding. On failure Out stays empty, and
    // callers see an empty vector.
    if (tjCompress2(H, Pixels.data(), Width, 0, Height, TJPF_RGB, &Jpeg, &Size, TJSAMP_420, 85,
                    0) == 0)
        Out.assign(Jpeg, Jpeg + Size);
    tjFree(Jpeg);
    tjDestroy(H);
    return Out;
}

std::vector<std::uint8_t> MakePlainJpeg(int Width, int Height) {
    return EncodeJpeg(Width, Height, 0x808080, true);
}

bool WriteBytes(const std::string& Path, const std::vector<std::uint8_t>& Bytes) {
    std::ofstream F(Path, std::ios::binary | std::ios::trunc);
    if (!F)
        return false;
    F.write(reinterpret_cast<const char*>(Bytes.data()),
            static_cast<std::streamsize>(Bytes.size()));
    return static_cast<bool>(F);
}

std::vector<std::uint8_t> ReadBytes(const std::string& Path) {
    std::ifstream F(Path, std::ios::binary);
    if (!F)
        return {};
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(F),
                                     std::istreambuf_iterator<char>());
}

std::vector<std::uint8_t> JpegSegment(std::uint8_t Marker, std::size_t PayloadBytes,
                                      std::uint8_t Fill) {
    // The length field holds at most 65535 and includes its own 2 bytes, so a payload beyond 65533
    // bytes is cut to that.
    const std::size_t Len = std::min<std::size_t>(PayloadBytes + 2, 0xFFFF);
    // Filled whole first: an insert behind a four-byte list draws a false
    // -Warray-bounds from GCC 12 in a Release build.
    std::vector<std::uint8_t> S(Len + 2, Fill);
    S[0] = 0xFF;
    S[1] = Marker;
    S[2] = static_cast<std::uint8_t>(Len >> 8);
    S[3] = static_cast<std::uint8_t>(Len);
    return S;
}
