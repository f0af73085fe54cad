// The HEIF item reader and the PNG and WebP chunk walkers over pictures
// built box by box and chunk by chunk, and the date job over them: every
// date copy found where its bytes are, shifted with only date and CRC
// bytes changed, undone to the byte; the layouts a reader must refuse; a
// malformed-input table per reader.
#include "exif/ImageDates.h"
#include "exif/DateJob.h"
#include "exif/DateShift.h"
#include "exif/Journal.h"
#include "exif/QuickTimeDates.h"
#include "exif/WriteBatch.h"
#include "tests/exif/ExifTestFiles.h"
#include "tests/support/ImageBuilder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

namespace {

// The text has 19 characters; with its closing zero byte the EXIF field takes 20 in the file. The
// cuts and offsets below count on both numbers.
const std::string Shot = "2019:06:15 10:20:30";
const std::string Edited = "2019:06:16 08:00:00";
const std::string XmpPacket =
    "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
    "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description "
    "xmlns:xmp='http://ns.adobe.com/xap/1.0/' xmp:CreateDate='2019-06-15T10:20:30+09:00' "
    "xmp:ModifyDate='2019-06-16T08:00:00'/></rdf:RDF></x:xmpmeta>";

// A failed read fails the test but still hands back D, so the caller's own checks run too.
// Malformed inputs do not come through here, since false is a proper answer for them.
TImageDates Read(const std::vector<std::uint8_t>& File) {
    TMemorySource S(File);
    TImageDates D;
    EXPECT_TRUE(ReadImageDates(S, D));
    return D;
}

// place -> the copy, and the check that each written one's bytes are in
// the file at its offset.
std::map<std::string, TDateCopy> ByPlace(const TImageDates& D,
                                         const std::vector<std::uint8_t>& File) {
    // The map is keyed by place, so of two copies with the same place the later one stays. Written
    // counts from the list itself and does not lose such doubles.
    std::map<std::string, TDateCopy> Out;
    for (const TDateCopy& C : D.Copies.Copies) {
        if (C.Kept == TCopyKept::No) {
            EXPECT_GE(C.Offset, 0) << C.Place;
            EXPECT_LE(std::uint64_t(C.Offset) + C.Length, File.size()) << C.Place;
            // EXPECT does not stop the function, so both bounds are tested again before the
            // iterators are made. A bad offset then shows as a failure, not as a read outside the
            // vector.
            if (C.Offset >= 0 && std::uint64_t(C.Offset) + C.Length <= File.size()) {
                EXPECT_EQ(std::string(File.begin() + C.Offset, File.begin() + C.Offset + C.Length),
                          C.Value)
                    << C.Place;
            }
        }
        Out[C.Place] = C;
    }
    return Out;
}

std::size_t Written(const TImageDates& D) {
    std::size_t N = 0;
    for (const TDateCopy& C : D.Copies.Copies)
        N += C.Kept == TCopyKept::No;
    return N;
}

THeifRecipe ExifHeif(const THeifItemRecipe& Item) {
    THeifRecipe S;
    S.Items.push_back(Item);
    return S;
}

// L receives where the dates lie in the TIFF block. The item has 10 bytes before that block, a
// 4-byte offset and the six bytes "Exif\0\0", which is why tests add 10 to a layout offset to get
// a position in the item.
THeifItemRecipe ExifItem(std::uint32_t Id = 1, TTiffLayout* L = nullptr) {
    return THeifItemRecipe::Exif(Id, TiffWithDates(Shot, Edited, "+09:00", L));
}

} // namespace

TEST(HeifReader, FindsTheExifAndXmpItemsInEveryIlocLayout) {
    TTiffLayout L;
    const THeifItemRecipe Exif = ExifItem(1, &L);
    struct TCase {
        const char* Name;
        THeifRecipe Recipe;
    };
    std::vector<TCase> Cases;
    // Change works on a fresh recipe with the Exif item first and the XMP item second, so no case
    // sees the change of another.
    const auto Add = [&](const char* Name, auto Change) {
        THeifRecipe S = ExifHeif(Exif);
        S.Items.push_back(THeifItemRecipe::Xmp(2, XmpPacket));
        Change(S);
        Cases.push_back({Name, S});
    };
    Add("iloc v0, sizes 4", [](THeifRecipe& S) { S.IlocVersion = 0; });
    Add("iloc v1, sizes 8, base 8",
        [](THeifRecipe& S) { S.OffsetSize = S.LengthSize = S.BaseSize = 8; });
    Add("iloc v2, infe v3, iinf v1, base 4", [](THeifRecipe& S) {
        S.IlocVersion = 2;
        S.InfeVersion = 3;
        S.IinfVersion = 1;
        S.BaseSize = 4;
        // 70000 does not fit in 16 bits, so the item's dates are found only if the id is read as
        // the 32-bit one that iloc version 2 and infe version 3 carry.
        S.Items[0].Id = 70000;
    });
    Add("offset size 0 from the base", [](THeifRecipe& S) {
        S.OffsetSize = 0;
        // With an offset size of 0 the extents carry no offset of their own, so the position comes
        // from this base.
        S.BaseSize = 4;
    });
    Add("construction method 1 (idat)", [](THeifRecipe& S) {
        S.Items[0].Method = 1;
        S.Items[1].Method = 1;
    });
    // Cuts holds the lengths of successive pieces; what remains makes the last one. The first two
    // use up 100 bytes, so taking 100 off makes the third end at 10 + L.Digitized + 20, just after
    // that date's zero byte.
    Add("several extents out of order", [&](THeifRecipe& S) {
        // Cuts between the values: after the header and IFD0, inside the
        // Exif IFD's entries, before the zone.
        S.Items[0].Cuts = {40, 60, std::size_t(10 + L.Digitized + 20) - 100};
        // The pieces end after bytes 20 and 80 of the packet, both within the namespace
        // declarations, so the two dates lie whole in the last extent.
        S.Items[1].Cuts = {20, 60};
    });
    Add("several extents in idat", [&](THeifRecipe& S) {
        S.Items[0].Method = 1;
        S.Items[0].Cuts = {30, 30};
    });
    // An extent of length 0 runs to the end of the file, so its item's data has to come last. The
    // swap puts the Exif item second for this, and the id is looked up by type further down
    // because of it.
    Add("length 0: the rest of the file", [](THeifRecipe& S) {
        std::swap(S.Items[0], S.Items[1]);
        S.Items[1].LengthZero = true;
    });
    Add("avif brand", [](THeifRecipe& S) { S.Brand = "avif"; });
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        THeifLayout Layout;
        const std::vector<std::uint8_t> File = HeifFile(C.Recipe, &Layout);
        TMemorySource S(File);
        ASSERT_EQ(SniffImageFormat(S), TImageFormat::Heif);
        const TImageDates D = Read(File);
        const std::map<std::string, TDateCopy> P = ByPlace(D, File);
        EXPECT_EQ(Written(D), 6u); // DateTime, DTO, DTD, the zone; two XMP dates
        ASSERT_TRUE(P.count("EXIF DateTimeOriginal"));
        EXPECT_EQ(P.at("EXIF DateTimeOriginal").Value, Shot);
        EXPECT_EQ(P.at("EXIF DateTime").Value, Edited);
        EXPECT_EQ(P.at("EXIF OffsetTimeOriginal").Value, "+09:00");
        EXPECT_EQ(P.at("XMP xmp:CreateDate").Value, "2019-06-15T10:20:30+09:00");
        // At the bytes of the item where the builder put them.
        const std::uint32_t ExifId =
            C.Recipe.Items[0].Type == "Exif" ? C.Recipe.Items[0].Id : C.Recipe.Items[1].Id;
        // DateTimeOriginal and DateTimeDigitized hold the same text, so the value alone could not
        // tell them apart. The offset is compared with the builder's own record of where it put
        // the byte.
        EXPECT_EQ(P.at("EXIF DateTimeOriginal").Offset, Layout.At(ExifId, 10 + L.Original));
        EXPECT_EQ(D.Make, "Maker");
        EXPECT_EQ(D.Model, "Model 9");
    }
}

// A whole item that cannot be rewritten gives 0 written copies, while a cut through one date costs
// that copy alone. The Exif cases have no XMP item, so 3 is the four EXIF copies less the cut one.
TEST(HeifReader, ItemsItCannotRewriteAreListedAndKept) {
    TTiffLayout L;
    struct TCase {
        const char* Name;
        THeifItemRecipe Item;
        TCopyKept Kept;
        std::size_t Written;
    };
    std::vector<TCase> Cases;
    THeifItemRecipe I = ExifItem(1, &L);
    I.Method = 2;
    Cases.push_back({"construction method 2", I, TCopyKept::NotInPlace, 0});
    I = ExifItem(1, &L);
    I.DataReference = 1;
    Cases.push_back({"another file", I, TCopyKept::NotInPlace, 0});
    I = ExifItem(1, &L);
    I.Protected = true;
    Cases.push_back({"protected", I, TCopyKept::NotInPlace, 0});
    I = THeifItemRecipe::Xmp(1, XmpPacket);
    I.Encoding = "deflate";
    Cases.push_back({"encoded", I, TCopyKept::NotInPlace, 0});
    // DateTimeOriginal cut in two after its 5th byte: it is kept, the
    // others written.
    I = ExifItem(1, &L);
    // The first extent ends after "2019:" and the next piece of the item starts with "06:15
    // 10:20:30", so the value has no single offset to write at.
    I.Cuts = {std::size_t(10 + L.Original + 5)};
    Cases.push_back({"a field across two extents", I, TCopyKept::AcrossExtents, 3});
    // Its zero byte in the next extent: the same.
    I = ExifItem(1, &L);
    // All 19 characters lie in the first extent here, yet the copy is kept: the field's 20 bytes
    // count as one.
    I.Cuts = {std::size_t(10 + L.Original + 19)};
    Cases.push_back({"its zero byte across", I, TCopyKept::AcrossExtents, 3});
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::vector<std::uint8_t> File = HeifFile(ExifHeif(C.Item));
        const TImageDates D = Read(File);
        ByPlace(D, File);
        EXPECT_EQ(Written(D), C.Written);
        bool Kept = false;
        for (const TDateCopy& K : D.Copies.Copies)
            Kept = Kept || K.Kept == C.Kept;
        EXPECT_TRUE(Kept);
    }
}

TEST(PngWebpReader, FindsEXifXmpAndListsTheTextsItKeeps) {
    TTiffLayout L;
    const std::vector<std::uint8_t> Tiff = TiffWithDates(Shot, Edited, "+09:00", &L, true);
    std::vector<std::uint8_t> Prefixed = BytesOf(std::string("Exif\0\0", 6));
    Prefixed.insert(Prefixed.end(), Tiff.begin(), Tiff.end());
    // A tEXt chunk is its keyword, one zero byte and the text. The date in it is free wording, so
    // it is listed and not shifted.
    std::vector<std::uint8_t> Creation = BytesOf("Creation Time");
    Creation.push_back(0);
    for (const char Ch : std::string("Sat, 15 Jun 2019 10:20:30 +0900"))
        Creation.push_back(std::uint8_t(Ch));
    const std::vector<std::uint8_t> Png = PngFile({{"eXIf", Tiff},
                                                   {"iTXt", ITxt("XML:com.adobe.xmp", XmpPacket)},
                                                   {"tEXt", Creation},
                                                   {"iTXt", ITxt("XML:com.adobe.xmp", "x", true)},
                                                   {"tIME", {0x07, 0xE3, 6, 15, 1, 20, 30}}});
    TImageDates D = Read(Png);
    EXPECT_EQ(D.Format, TImageFormat::Png);
    std::map<std::string, TDateCopy> P = ByPlace(D, Png);
    // Four copies come from eXIf and two from the first XMP chunk. The text, the second XMP chunk
    // and tIME add nothing to the count.
    EXPECT_EQ(Written(D), 6u);
    EXPECT_EQ(P.at("PNG tEXt Creation Time").Kept, TCopyKept::FreeText);
    EXPECT_EQ(P.at("PNG iTXt XML:com.adobe.xmp").Kept, TCopyKept::NotInPlace);
    // 0x07E3 is 2019, and the other bytes are month, day, hour, minute and second as plain
    // numbers. tIME is in UTC, so 01:20:30 is the same moment as 10:20:30 in the +09:00 zone.
    EXPECT_EQ(P.at("PNG tIME").Value, "2019:06:15 01:20:30");
    EXPECT_EQ(D.Copies.Digests.size(), 2u); // eXIf's CRC and the XMP's
    for (const TCopyDigest& G : D.Copies.Digests)
        EXPECT_TRUE(G.Required);

    for (const auto& Block : {Tiff, Prefixed}) {
        const std::vector<std::uint8_t> Webp =
            WebpFile({{"EXIF", Block}, {"XMP ", BytesOf(XmpPacket)}});
        D = Read(Webp);
        EXPECT_EQ(D.Format, TImageFormat::Webp);
        P = ByPlace(D, Webp);
        EXPECT_EQ(Written(D), 6u);
        EXPECT_EQ(P.at("EXIF DateTimeDigitized").Value, Shot);
    }
}

// Every reader's answer to malformed input: a result, never a read out of
// bounds, and no written copy outside the file.
TEST(ImageReaders, MalformedInputIsAResult) {
    const THeifItemRecipe Exif = ExifItem();
    THeifRecipe Good = ExifHeif(Exif);
    Good.Items.push_back(THeifItemRecipe::Xmp(2, XmpPacket));
    const std::vector<std::uint8_t> Heif = HeifFile(Good);
    const std::vector<std::uint8_t> Png = PngFile(
        {{"eXIf", TiffWithDates(Shot, Edited)}, {"iTXt", ITxt("XML:com.adobe.xmp", XmpPacket)}});
    const std::vector<std::uint8_t> Webp =
        WebpFile({{"EXIF", TiffWithDates(Shot, Edited)}, {"XMP ", BytesOf(XmpPacket)}});
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> Inputs;
    // Every prefix of each file.
    for (const auto* F : {&Heif, &Png, &Webp})
        for (std::size_t N = 0; N < F->size(); N += 3)
            Inputs.emplace_back(
                "prefix " + std::to_string(N),
                std::vector<std::uint8_t>(F->begin(), F->begin() + std::ptrdiff_t(N)));
    // F is a copy, so the good file stays as it is for the next case. Bytes that would fall past
    // the end are dropped; the file does not grow.
    const auto Patched = [](std::vector<std::uint8_t> F, std::size_t At,
                            std::vector<std::uint8_t> B) {
        for (std::size_t I = 0; I < B.size() && At + I < F.size(); ++I)
            F[At + I] = B[I];
        return F;
    };
    const auto Find = [](const std::vector<std::uint8_t>& F, const std::string& T) {
        return std::size_t(std::search(F.begin(), F.end(), T.begin(), T.end()) - F.begin());
    };
    // The offsets below count from the type letters: +4 is the version, +8 the offset and length
    // sizes as two half bytes, +10 the item count. In a version 1 box with 4-byte sizes and no
    // base, +20 and +24 are the first item's extent offset and length.
    const std::size_t Iloc = Find(Heif, "iloc");
    Inputs.emplace_back("iloc offset size 2", Patched(Heif, Iloc + 8, {0x24}));
    Inputs.emplace_back("iloc version 3", Patched(Heif, Iloc + 4, {3}));
    Inputs.emplace_back("iloc items 65535", Patched(Heif, Iloc + 10, {0xFF, 0xFF}));
    Inputs.emplace_back("iloc extent past the end",
                        Patched(Heif, Iloc + 20, {0xFF, 0xFF, 0xFF, 0xF0}));
    Inputs.emplace_back("iloc extent length huge",
                        Patched(Heif, Iloc + 24, {0xFF, 0xFF, 0xFF, 0xFF}));
    Inputs.emplace_back("iinf count huge", Patched(Heif, Find(Heif, "iinf") + 8, {0xFF, 0xFF}));
    Inputs.emplace_back("meta size past the end", Patched(Heif, Find(Heif, "meta") - 4, {0x7F}));
    const std::size_t ExifAt = std::size_t(Find(Heif, std::string("Exif\0\0", 6)));
    Inputs.emplace_back("Exif header offset huge",
                        Patched(Heif, ExifAt - 4, {0xFF, 0xFF, 0xFF, 0xF0}));
    Inputs.emplace_back("IFD0 offset huge", Patched(Heif, ExifAt + 10, {0xFF, 0xFF, 0xFF, 0x7F}));
    Inputs.emplace_back("IFD0 at itself", Patched(Heif, ExifAt + 14, {0xFF, 0xFF}));
    // The 8-byte signature and the 25-byte IHDR chunk (12 bytes around 13 of data) come first, so
    // byte 33 starts the next chunk's length.
    Inputs.emplace_back("PNG chunk length 2^31-1", Patched(Png, 33, {0x7F, 0xFF, 0xFF, 0xFF}));
    Inputs.emplace_back("PNG chunk length 2^32-1", Patched(Png, 33, {0xFF, 0xFF, 0xFF, 0xFF}));
    Inputs.emplace_back("WebP RIFF size past the end", Patched(Webp, 4, {0xFF, 0xFF, 0xFF, 0xFF}));
    Inputs.emplace_back("WebP chunk size huge", Patched(Webp, 34, {0xFF, 0xFF, 0xFF, 0xFF}));
    for (const auto& [Name, F] : Inputs) {
        SCOPED_TRACE(Name);
        TMemorySource S(F);
        TImageDates D;
        // The returned flag is not looked at: either answer will do for broken input. What counts
        // is that the written copies and the CRC places lie inside the file.
        ReadImageDates(S, D);
        for (const TDateCopy& C : D.Copies.Copies)
            if (C.Kept == TCopyKept::No) {
                EXPECT_GE(C.Offset, 0);
                EXPECT_LE(std::uint64_t(C.Offset) + C.Length, F.size());
            }
        for (const TCopyDigest& G : D.Copies.Digests)
            EXPECT_LE(std::uint64_t(G.Offset) + 4, F.size());
        // The general entry point gets the same bytes from a source of its own. Nothing is
        // expected of what it finds, just that it comes back.
        TDateCopies Any;
        TMemorySource Again(F);
        FindDateCopies(Again, TVideoClock::Auto, Any);
    }
}

// Runs the date job on files in a scratch folder. XDG_STATE_HOME points below that folder, so the
// journal the job writes is the one Undo finds through JournalFolder, and the user's own journal
// stays out of it.
class ImageJobTest : public ScratchFolderTest {
protected:
    void SetUp() override {
        ScratchFolderTest::SetUp();
        ::setenv("XDG_STATE_HOME", (Dir + "/state").c_str(), 1);
        InitExifInfo(Info);
    }
    void TearDown() override {
        DoneExifInfo(Info);
        ::unsetenv("XDG_STATE_HOME");
        ScratchFolderTest::TearDown();
    }
    TJobResult Run(const std::string& Path, const TDateChange& Change) {
        TDatenOffset Rec;
        TDateTexts Texts;
        std::string Camera, ErrorText;
        TSkipReason Why = TSkipReason::None;
        int Error = 0;
        EXPECT_TRUE(ReadImageFile(Path, Rec, Texts, Camera, Why, Error, ErrorText));
        EXPECT_TRUE(Rec.Image);
        // Row holds pointers to the local Rec and Texts, which works because the job runs to its
        // end before this function returns.
        const TJobRow Row{&Rec, &Texts};
        TDateJob Job(Change, TBatchOptions{}, "test", Info);
        return Job.Run(std::span<const TJobRow>(&Row, 1));
    }
    // True when there was a batch to undo and its undo ended as Done. It takes the newest one, so
    // it has to follow the Run it is to reverse.
    bool Undo() {
        TJournalBatch B;
        return NewestUndoable(JournalFolder(), B) &&
               UndoJob(B, Info, "undo").Status == TJobStatus::Done;
    }
    ExifInfo Info;
};

// Only the bytes of the copies (and the CRCs of their chunks) differ.
void OnlyCopiesChanged(const std::vector<std::uint8_t>& Was, const std::vector<std::uint8_t>& Now,
                       const TImageDates& D) {
    ASSERT_EQ(Was.size(), Now.size());
    for (std::size_t I = 0; I < Was.size(); ++I) {
        if (Was[I] == Now[I])
            continue;
        // The positions in D come from a read before the job, so a changed byte has to lie in a
        // copy or a 4-byte CRC that was known then.
        bool Inside = false;
        for (const TDateCopy& C : D.Copies.Copies)
            Inside = Inside || (C.Kept == TCopyKept::No && std::int64_t(I) >= C.Offset &&
                                std::int64_t(I) < C.Offset + std::int64_t(C.Length));
        for (const TCopyDigest& G : D.Copies.Digests)
            Inside = Inside || (std::int64_t(I) >= G.Offset && std::int64_t(I) < G.Offset + 4);
        EXPECT_TRUE(Inside) << "byte " << I;
    }
}

TEST_F(ImageJobTest, AShiftMovesEveryCopyChangingOnlyItsBytesAndUndoGivesThemBack) {
    TTiffLayout L;
    THeifItemRecipe Exif = ExifItem(1, &L);
    Exif.Cuts = {40, 60}; // three extents, no field across two
    THeifItemRecipe Xmp = THeifItemRecipe::Xmp(2, XmpPacket);
    Xmp.Method = 1;
    THeifRecipe H = ExifHeif(Exif);
    H.Items.push_back(Xmp);
    const std::vector<std::uint8_t> Tiff = TiffWithDates(Shot, Edited);
    struct TCase {
        const char* Name;
        std::vector<std::uint8_t> File;
    };
    const std::vector<TCase> Cases = {
        {"photo.HEIC", HeifFile(H)},
        {"photo.png", PngFile({{"eXIf", Tiff}, {"iTXt", ITxt("XML:com.adobe.xmp", XmpPacket)}})},
        {"photo.webp", WebpFile({{"EXIF", Tiff}, {"XMP ", BytesOf(XmpPacket)}})},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::string Path = Write(C.Name, C.File);
        const TImageDates Before = Read(C.File);
        // 3723 seconds are 1:02:03, so 10:20:30 becomes 11:22:33 and 08:00:00 becomes 09:02:03.
        // The zone text stays, since the shift moves the local time.
        const TJobResult R = Run(Path, ShiftDates(3723));
        EXPECT_EQ(R.Status, TJobStatus::Done);
        const std::vector<std::uint8_t> Now = ReadBytes(Path);
        OnlyCopiesChanged(C.File, Now, Before);
        const std::map<std::string, TDateCopy> P = ByPlace(Read(Now), Now);
        EXPECT_EQ(P.at("EXIF DateTimeOriginal").Value, "2019:06:15 11:22:33");
        EXPECT_EQ(P.at("EXIF DateTime").Value, "2019:06:16 09:02:03");
        EXPECT_EQ(P.at("EXIF OffsetTimeOriginal").Value, "+09:00");
        EXPECT_EQ(P.at("XMP xmp:CreateDate").Value, "2019-06-15T11:22:33+09:00");
        EXPECT_EQ(P.at("XMP xmp:ModifyDate").Value, "2019-06-16T09:02:03");
        if (C.File[1] == 'P') {
            EXPECT_TRUE(PngCrcsHold(Now));
        }
        ASSERT_TRUE(Undo());
        EXPECT_TRUE(ReadBytes(Path) == C.File);
    }
}

TEST_F(ImageJobTest, APngChunkWhoseCrcDidNotMatchIsLeftAsItIs) {
    const std::vector<std::uint8_t> Tiff = TiffWithDates(Shot, Edited);
    const std::vector<std::uint8_t> File =
        PngFile({{"eXIf", Tiff, true}, {"iTXt", ITxt("XML:com.adobe.xmp", XmpPacket)}});
    const std::string Path = Write("stale.png", File);
    const TImageDates Before = Read(File);
    Run(Path, ShiftDates(60));
    const std::vector<std::uint8_t> Now = ReadBytes(Path);
    const std::map<std::string, TDateCopy> P = ByPlace(Read(Now), Now);
    // The eXIf chunk keeps every byte; the XMP moves with its CRC.
    EXPECT_EQ(P.at("EXIF DateTimeOriginal").Value, Shot);
    EXPECT_EQ(P.at("XMP xmp:CreateDate").Value, "2019-06-15T10:21:30+09:00");
    // The signature's 8 bytes and the 25 of IHDR give 33. The compare then covers the chunk's
    // length, type, data and CRC, 12 + Tiff.size() bytes.
    const std::size_t ExifChunk = 33;
    EXPECT_TRUE(std::equal(File.begin() + ExifChunk,
                           File.begin() + std::ptrdiff_t(ExifChunk + 12 + Tiff.size()),
                           Now.begin() + ExifChunk));
    OnlyCopiesChanged(File, Now, Before);
}

TEST(ImageFiles, TheExtensionsOfMedia) {
    for (const char* P : {"a.heic", "b.HEIF", "c.hif", "d.AVIF", "e.png", "f.WebP"})
        EXPECT_TRUE(IsImagePath(P)) << P;
    // The extension counts at the very end of the last path part: "png" has no dot, "dir.png/x"
    // has it in a folder's name, and "x.heic.bak" ends in another one. JPEG and MP4 are not images
    // for this call.
    for (const char* P : {"a.jpg", "b.mp4", "png", "dir.png/x", "x.heic.bak"})
        EXPECT_FALSE(IsImagePath(P)) << P;
}
