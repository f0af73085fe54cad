// The undo journal: its files read back what was written, a torn tail is
// cut off, states and pruning; and the write batch with a journal: a set,
// a shift and an undo of an undo are undone to the byte, a field changed
// since the batch and a replaced file are left alone.
#include "exif/Journal.h"
#include "exif/PhotoDates.h"
#include "exif/WriteBatch.h"
#include "tests/exif/ExifTestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Journal times are in nanoseconds, so a day is 86,400 times 10^9.
constexpr std::int64_t Day = std::int64_t(86400) * 1000000000;

TFieldWrite Date(const char* Field, std::int64_t Offset, const std::string& Old,
                 const std::string& New) {
    TFieldKind Kind = TFieldKind::None;
    for (const TFieldInfo& I : FieldTable)
        if (std::string(I.Name) == Field)
            Kind = I.Kind;
    return TFieldWrite{Kind, Offset, Old, New};
}

// Device, inode, size and time are made up: the tests that use this write and read journals alone
// and do not look for the photo on disk.
TJournalPhoto Photo(const std::string& Path, std::uint64_t Inode) {
    TJournalPhoto P;
    P.Path = Path;
    P.Device = 2049;
    P.Inode = Inode;
    P.Size = 3456789;
    P.Modified = 1734000000123456789;
    // Three fields get the same new date and two have the same old one, so a record can share
    // bytes between neighbours. The third's old value is the blank date, also 19 characters.
    P.Fields = {Date("DateTimeOriginal", 1000, "2019:01:02 03:04:05", "2024:05:06 07:08:09"),
                Date("DateTime", 812, "2019:01:02 03:04:05", "2024:05:06 07:08:09"),
                Date("DateTimeDigitized", 1020, "    :  :     :  :  ", "2024:05:06 07:08:09"),
                Date("OffsetTimeOriginal", 1100, "+01:00", "+09:00")};
    return P;
}

mode_t ModeOf(const std::string& Path) {
    struct stat St {};
    EXPECT_EQ(::stat(Path.c_str(), &St), 0);
    return St.st_mode & 07777;
}

// Gives each test a journal folder below its scratch folder. SetUp just names it; the first Sync
// or lock creates it, which the tests of file modes and of a dry run depend on.
class JournalTest : public ExifFilesTest {
protected:
    void SetUp() override {
        ExifFilesTest::SetUp();
        Folder = Dir + "/state/datrelle/journal";
    }
    // A committed (or not) batch of the given photos; its id.
    std::string Batch(const std::vector<TJournalPhoto>& Photos, bool Commit = true,
                      const std::string& Undoes = {}) {
        // J closes its file when the function returns. Without the commit mark that leaves what a
        // crash would: a journal nobody holds open. A TJournal still alive in a test is the other
        // case and is listed as in progress.
        TJournal J(Folder, "set --date '2024:05:06 07:08:09' photos", Undoes);
        for (const TJournalPhoto& P : Photos)
            J.Add(P);
        EXPECT_TRUE(J.Sync());
        if (Commit) {
            EXPECT_TRUE(J.Commit());
        }
        return J.Id();
    }
    std::string Folder;
};

TEST_F(JournalTest, RecordsReadBackAsWrittenInPrivateFilesOfAFewDozenBytesAPhoto) {
    std::vector<TJournalPhoto> Photos = {Photo("/home/u/Pictures/2024/IMG_0001.JPG", 11),
                                         Photo("/home/u/Pictures/2024/IMG_0002.JPG", 12),
                                         Photo("/elsewhere/x\tname\n.jpg", 13)};
    // The three records differ in what they can share: one has a single field, another an old date
    // unlike the one before it. The path with a tab and a newline shows that names are kept as
    // bytes.
    Photos[1].Fields.resize(1); // one field only
    Photos[2].Fields[1].Old = "2020:02:02 02:02:02";
    TJournal J(Folder, "shift --by +1:00 photos");
    for (const TJournalPhoto& P : Photos)
        J.Add(P);
    EXPECT_FALSE(J.Created()); // nothing on disk before the first Sync
    ASSERT_TRUE(J.Sync());
    ASSERT_TRUE(J.Commit());

    TJournalBatch B;
    ASSERT_TRUE(ReadJournal(J.FileName(), B));
    EXPECT_EQ(B.Id, J.Id());
    EXPECT_EQ(B.Command, "shift --by +1:00 photos");
    EXPECT_EQ(B.Photos, Photos);
    EXPECT_EQ(B.PhotoCount, 3u);
    EXPECT_TRUE(B.Committed);
    EXPECT_FALSE(B.Torn);
    EXPECT_EQ(B.State(), TBatchState::Committed);
    EXPECT_LE(JournalNow() - B.Time, 60 * std::int64_t(1000000000));

    EXPECT_EQ(ModeOf(Folder), 0700u);
    EXPECT_EQ(ModeOf(Dir + "/state/datrelle"), 0700u);
    EXPECT_EQ(ModeOf(J.FileName()), 0600u);

    // A set's photos in one folder: their records stay small.
    TJournal Big(Folder, "set");
    for (int I = 0; I < 1000; ++I) {
        TJournalPhoto P =
            Photo("/home/user/Pictures/2024-05 Holiday/IMG_" + std::to_string(1000 + I) + ".JPG",
                  std::uint64_t(5000000 + I));
        P.Fields.pop_back();
        P.Fields[2].Old = P.Fields[0].Old;
        Big.Add(P);
    }
    ASSERT_TRUE(Big.Sync());
    ASSERT_TRUE(Big.Commit());
    // This allows 100 bytes a photo on average. Written out in full, 48 characters of path and
    // three pairs of 19-byte dates would take 48 + 3 * 38 = 162, so the bound holds only when the
    // path's start and repeated dates are shared.
    EXPECT_LE(std::filesystem::file_size(Big.FileName()), 1000u * 100);
}

TEST_F(JournalTest, ATornTailIsCutOffAndABadRecordWithMoreAfterItIsDamage) {
    const std::string Id = Batch({Photo("/p/a.jpg", 1), Photo("/p/b.jpg", 2)});
    const std::string File = Folder + "/" + Id + ".journal";
    const std::vector<std::uint8_t> Whole = ReadBytes(File);
    TJournalBatch Full;
    ASSERT_TRUE(ReadJournal(File, Full));
    ASSERT_EQ(Full.Photos.size(), 2u);
    EXPECT_EQ(Full.Version, 2);

    // Every cut inside the records, as a crash leaves them: the photos
    // whose records are whole remain, the batch reads as unfinished (torn
    // unless the cut falls between records), never as damaged.
    std::size_t Header = 0;
    // The cuts start at 5 bytes, the magic and the version, and stop one byte short of the whole
    // file, where just the commit mark's checksum is incomplete.
    for (std::size_t Len = 5; Len < Whole.size(); ++Len) {
        ASSERT_TRUE(WriteBytes(File, {Whole.begin(), Whole.begin() + std::ptrdiff_t(Len)}));
        TJournalBatch B;
        if (!ReadJournal(File, B)) {
            EXPECT_EQ(Header, 0u) << Len; // only a cut header fails the file
            continue;
        }
        // Header stays 0 until a cut file first reads, then keeps that length. From there on a
        // longer piece has to read as well.
        Header = Header == 0 ? Len : Header;
        EXPECT_FALSE(B.Committed) << Len;
        EXPECT_FALSE(B.Damaged) << Len;
        ASSERT_LE(B.Photos.size(), 2u);
        for (std::size_t I = 0; I < B.Photos.size(); ++I)
            EXPECT_EQ(B.Photos[I], Full.Photos[I]) << Len;
    }
    // Without this the loop would pass even if no cut file had read at all.
    EXPECT_GT(Header, 0u);

    // A flipped byte in the second photo's record, the commit mark whole
    // after it: damage, not a crash. The first photo stays, and the batch
    // says that the photos after it cannot be known.
    for (std::size_t At = Whole.size() - 10; At > Whole.size() - 40; --At) {
        // The commit mark is the last 6 bytes: type, zero length and four of checksum. Size - 10
        // is therefore the first checksum byte of the second photo, and the 30 positions going
        // down from it reach into that record's fields. A single flipped bit is one that a CRC-32
        // is sure to notice.
        std::vector<std::uint8_t> Bad = Whole;
        Bad[At] ^= 0x20;
        ASSERT_TRUE(WriteBytes(File, Bad));
        TJournalBatch B;
        ASSERT_TRUE(ReadJournal(File, B));
        EXPECT_TRUE(B.Damaged) << At;
        EXPECT_FALSE(B.Torn) << At;
        EXPECT_EQ(B.DamagedAfter, 1u) << At;
        // The mark is whole on disk, but it stands behind the damage, so it does not count and the
        // batch is not taken as finished.
        EXPECT_FALSE(B.Committed) << At;
        ASSERT_EQ(B.Photos.size(), 1u) << At;
        EXPECT_EQ(B.Photos[0], Full.Photos[0]);
    }
    // Such a batch is no crash's trace for the start-up question, but the
    // next undo takes it (and says what it cannot restore).
    EXPECT_TRUE(UnfinishedBatches(Folder).empty());
    TJournalBatch Next;
    ASSERT_TRUE(NewestUndoable(Folder, Next));
    EXPECT_EQ(Next.Id, Id);
    EXPECT_TRUE(Next.Damaged);
    EXPECT_EQ(Next.DamagedAfter, 1u);

    // A flip in the commit mark, the last record: a torn tail, both photos
    // kept, the batch unfinished. So is a tail of zeros, as a file system
    // that grows a file before its data lands leaves a crash.
    std::vector<std::uint8_t> Mark = Whole;
    Mark[Whole.size() - 1] ^= 1;
    std::vector<std::uint8_t> Zeros(Whole.begin(), Whole.end() - 6); // the mark's place
    Zeros.resize(Zeros.size() + 4096, 0);
    for (const std::vector<std::uint8_t>& Bad : {Mark, Zeros}) {
        ASSERT_TRUE(WriteBytes(File, Bad));
        TJournalBatch B;
        ASSERT_TRUE(ReadJournal(File, B));
        EXPECT_TRUE(B.Torn);
        EXPECT_FALSE(B.Damaged);
        EXPECT_FALSE(B.Committed);
        EXPECT_EQ(B.Photos, Full.Photos);
    }
}

TEST_F(JournalTest, ASparseTebibyteFileIsReadWithoutBeingAllocatedAndLargeJournalsRead) {
    const std::string Id = Batch({Photo("/p/a.jpg", 1)});
    const std::string File = Folder + "/" + Id + ".journal";
    const int Fd = ::open(File.c_str(), O_WRONLY);
    ASSERT_GE(Fd, 0);
    // Grows the file to 2^40 bytes with no data behind them, so it costs hardly any disk space.
    // The bytes after the mark read as zeros.
    ASSERT_EQ(::ftruncate(Fd, off_t(1) << 40), 0);
    ::close(Fd);
    const auto Start = std::chrono::steady_clock::now();
    TJournalBatch B;
    ASSERT_TRUE(ReadJournal(File, B));
    // Reading a tebibyte of zeros would take far longer than this, so the holes have to be passed
    // over.
    EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(5));
    EXPECT_EQ(B.Bytes, std::int64_t(1) << 40);
    EXPECT_EQ(B.PhotoCount, 1u);
    EXPECT_TRUE(B.Committed); // its mark came before the holes
    // Torn and Committed are separate: the batch was finished, and there is still something after
    // its mark that is no record.
    EXPECT_TRUE(B.Torn);
    EXPECT_FALSE(B.Damaged);
    ASSERT_EQ(ListBatches(Folder).size(), 1u);
    ASSERT_EQ(::unlink(File.c_str()), 0);

    // A journal of many photos with long names, read in pieces: every
    // record across the pieces' borders comes back.
    TJournal Big(Folder, "set");
    std::vector<TJournalPhoto> Photos;
    const std::string Long(180, 'x');
    for (int I = 0; I < 20000; ++I) {
        // The digit I % 7 differs between neighbours and stands right after "/home/u/", so they
        // share just those 8 bytes and each record holds its long name. That brings 20,000 records
        // over 4 MiB, which takes about 210 bytes each.
        Photos.push_back(
            Photo("/home/u/" + std::to_string(I % 7) + Long + std::to_string(I) + ".jpg",
                  std::uint64_t(I)));
        Big.Add(Photos.back());
    }
    ASSERT_TRUE(Big.Sync());
    ASSERT_TRUE(Big.Commit());
    EXPECT_GT(std::filesystem::file_size(Big.FileName()), 4u << 20);
    // B still holds the result of the torn sparse file. The read has to replace it entirely, or
    // Torn would stay true.
    ASSERT_TRUE(ReadJournal(Big.FileName(), B));
    EXPECT_TRUE(B.Committed);
    EXPECT_FALSE(B.Torn || B.Damaged);
    EXPECT_EQ(B.Photos, Photos);

    // A record beyond the limit is refused before anything is written; a
    // command in words too long for a header is cut.
    TJournal Huge(Folder, std::string(100000, 'c'));
    // The path alone is as long as a whole record may be, and the rest of the record comes on top.
    // The refusal shows at Sync, before there is a file.
    Huge.Add(Photo("/" + std::string(JournalMaxRecord, 'p'), 1));
    EXPECT_FALSE(Huge.Sync());
    EXPECT_EQ(Huge.Error(), ENAMETOOLONG);
    EXPECT_FALSE(Huge.Created());
    TJournal Wordy(Folder, std::string(100000, 'c'));
    Wordy.Add(Photo("/p/a.jpg", 1));
    ASSERT_TRUE(Wordy.Sync());
    ASSERT_TRUE(ReadJournal(Wordy.FileName(), B));
    EXPECT_EQ(B.Command, std::string(4096, 'c'));
}

// ---- Hand-made files --------------------------------------------------------

// The bytes of journal files as the format says, made here independently of
// the writer.
std::string Le(std::uint64_t V, int Bytes) {
    // The low byte comes first, and as many bytes as asked: Le(0x1234, 2) is 0x34 0x12.
    std::string Out;
    for (int I = 0; I < Bytes; ++I)
        Out += char(std::uint8_t(V >> (8 * I)));
    return Out;
}

// Seven bits a byte, lowest first, with the high bit set on each byte but the last. 300 becomes
// 0xAC 0x02: its low seven bits are 0x2C, 0xAC with the high bit, and 300 >> 7 is 2. Zero is a
// single zero byte.
std::string Varint(std::uint64_t V) {
    std::string Out;
    for (; V >= 0x80; V >>= 7)
        Out += char(std::uint8_t(V) | 0x80);
    return Out + char(V);
}

std::string Str(const std::string& S) {
    return Varint(S.size()) + S;
}

// The common CRC-32, as in PNG and zlib, worked out bit by bit without a table. Checking the
// reader against it would show a mistake that reader and writer had in common.
std::uint32_t Crc(const std::string& S) {
    std::uint32_t C = 0xFFFFFFFFu;
    for (const char Ch : S) {
        C ^= std::uint8_t(Ch);
        for (int K = 0; K < 8; ++K)
            C = (C & 1) != 0 ? 0xEDB88320u ^ (C >> 1) : C >> 1;
    }
    return ~C;
}

// A record with its stated length and its checksum.
std::string Rec(char Type, const std::string& Payload, const std::string& Len) {
    // The checksum covers the type and the length as well as the payload. Len is given apart from
    // the payload so that a case can state a length that is not true and still get a matching
    // checksum.
    const std::string R = std::string(1, Type) + Len + Payload;
    return R + Le(Crc(R), 4);
}
std::string Rec(char Type, const std::string& Payload) {
    return Rec(Type, Payload, Varint(Payload.size()));
}

constexpr std::int64_t HeadTime = 1734000000000000000;

std::string Head(int Version = 2, const std::string& Id = "20241212-104000-000001",
                 const std::string& Undoes = {}) {
    // The magic and the version take 5 bytes ahead of the first record, so Head().substr(5) is the
    // bare header record.
    return std::string("DTRJ") + char(Version) +
           Rec('H', Le(std::uint64_t(HeadTime), 8) + Str(Id) + Str("set photos") + Str(Undoes));
}

const std::string OldDate = "2019:01:02 03:04:05";
const std::string NewDate = "2024:05:06 07:08:09";

// The defaults make a valid field, so a case can change one member and know what is wrong. Bit 1
// of Flags leaves out the old bytes and bit 2 the new ones, for values shared with the field
// before. Len is apart from the texts and need not match them.
struct TRawField {
    std::uint8_t Kind = 0;
    std::uint8_t Encoding = 0;
    std::uint8_t Flags = 0;
    std::uint64_t Offset = 1000;
    std::uint64_t Len = 19;
    std::string Old = OldDate;
    std::string New = NewDate;
};

// A photo record's payload; V1: that version's layout.
std::string PhotoPayload(std::uint64_t Shared, const std::string& Rest,
                         const std::vector<TRawField>& Fields, bool V1 = false) {
    // Shared counts the leading bytes taken from the path of the photo before, and Rest is the
    // remainder. Device, inode and size follow as varints, the time as 8 fixed bytes.
    std::string P = Varint(Shared) + Str(Rest) + Varint(2049) + Varint(77) + Varint(3456789) +
                    Le(1734000000123456789, 8);
    // Version 1 has one byte for the field count and one for a field's length, and no encoding
    // byte. Version 2 has varints for both and states the encoding.
    P += V1 ? std::string(1, char(Fields.size())) : Varint(Fields.size());
    for (const TRawField& F : Fields) {
        P += char(F.Kind);
        if (!V1)
            P += char(F.Encoding);
        P += char(F.Flags);
        P += Varint(F.Offset);
        P += V1 ? std::string(1, char(F.Len)) : Varint(F.Len);
        if ((F.Flags & 1) == 0)
            P += F.Old;
        if ((F.Flags & 2) == 0)
            P += F.New;
    }
    return P;
}

// The record of P as it is, every field with its bytes.
std::string PhotoRecOf(const TJournalPhoto& P) {
    // This shares no path and no dates and checks nothing, so it can build a record that TJournal
    // refuses to write.
    std::string Out = Varint(0) + Str(P.Path) + Varint(P.Device) + Varint(P.Inode) +
                      Varint(std::uint64_t(P.Size)) + Le(std::uint64_t(P.Modified), 8) +
                      Varint(P.Fields.size());
    // One length serves both texts, so Old and New have to be equally long for the record to
    // parse.
    for (const TFieldWrite& F : P.Fields)
        Out += std::string{char(F.Field), char(EncodingOf(F.Field)), 0} +
               Varint(std::uint64_t(F.Offset)) + Varint(F.Old.size()) + F.Old + F.New;
    return Rec('P', Out);
}

std::string PhotoRec(const std::string& Path, const std::vector<TRawField>& Fields = {{}}) {
    return Rec('P', PhotoPayload(0, Path, Fields));
}

// A type, a zero length and four bytes of checksum make 6 bytes, the number other tests cut off to
// remove the mark.
const std::string Commit = Rec('C', {});

bool ReadText(const std::string& Bytes, TJournalBatch& B) {
    return ReadJournalBytes({reinterpret_cast<const std::uint8_t*>(Bytes.data()), Bytes.size()}, B,
                            true);
}

TEST_F(JournalTest, AVersion1FileMadeByHandReadsAsTheBatchItRecords) {
    // Two photos: the second shares "/p/" and its dates' old and new bytes
    // with the field before (flags 1 and 2), its zone kept whole.
    const std::string V1 =
        Head(1) +
        Rec('P', PhotoPayload(0, "/p/a.jpg",
                              {TRawField{0, 0, 0, 1000, 19, OldDate, NewDate},
                               TRawField{1, 0, 3, 812, 19, {}, {}}},
                              true)) +
        Rec('P', PhotoPayload(3, "b.jpg",
                              {TRawField{2, 0, 0, 0x7FFFFFFF0, 19, "    :  :     :  :  ", NewDate},
                               TRawField{3, 0, 0, 1100, 6, "+01:00", "+09:00"}},
                              true)) +
        Commit;
    TJournalPhoto A, B;
    A.Path = "/p/a.jpg";
    B.Path = "/p/b.jpg";
    for (TJournalPhoto* P : {&A, &B}) {
        P->Device = 2049;
        P->Inode = 77;
        P->Size = 3456789;
        P->Modified = 1734000000123456789;
    }
    A.Fields = {{TFieldKind::DateTimeOriginal, 1000, OldDate, NewDate},
                {TFieldKind::DateTime, 812, OldDate, NewDate}};
    // 0x7FFFFFFF0 needs 35 bits, so an offset squeezed through 32 bits would not compare equal.
    B.Fields = {{TFieldKind::DateTimeDigitized, 0x7FFFFFFF0, "    :  :     :  :  ", NewDate},
                {TFieldKind::OffsetTimeOriginal, 1100, "+01:00", "+09:00"}};

    TJournalBatch Read;
    ASSERT_TRUE(ReadText(V1, Read));
    EXPECT_EQ(Read.Version, 1);
    EXPECT_EQ(Read.Id, "20241212-104000-000001");
    EXPECT_EQ(Read.Time, HeadTime);
    EXPECT_EQ(Read.Command, "set photos");
    EXPECT_TRUE(Read.Committed);
    EXPECT_FALSE(Read.Torn || Read.Damaged);
    EXPECT_EQ(Read.Photos, (std::vector<TJournalPhoto>{A, B}));

    // The same photos written now (version 2) read back alike, and the old
    // file in the folder is listed and undoable like any other.
    TJournal J(Folder, "set photos");
    J.Add(A);
    J.Add(B);
    ASSERT_TRUE(J.Sync());
    ASSERT_TRUE(J.Commit());
    TJournalBatch Now;
    ASSERT_TRUE(ReadJournal(J.FileName(), Now));
    EXPECT_EQ(Now.Version, 2);
    EXPECT_EQ(Now.Photos, Read.Photos);
    ASSERT_TRUE(WriteBytes(Folder + "/20241212-104000-000001.journal", {V1.begin(), V1.end()}));
    TJournalBatch Found;
    ASSERT_TRUE(FindBatch(Folder, "20241212-104000-000001", Found));
    EXPECT_EQ(Found.Photos, Read.Photos);
}

TEST_F(JournalTest, MalformedJournalsReadWithoutACrashAndWithTheirOutcome) {
    // How a bad record is judged: a checksum that fails with nothing whole after it is a torn
    // tail; with a whole record after it, damage. A good checksum around an impossible structure,
    // such as an unknown flag, is damage even at the end. A readable record with unfit contents
    // stays in the list, distrusted, and reading goes on.
    enum TOutcome { NotAJournal, Whole, Torn, Damaged };
    const std::string Photo1 = PhotoRec("/p/a.jpg");
    const std::string Good = Head() + Photo1;
    auto Field = [](auto Change) {
        TRawField F;
        Change(F);
        return F;
    };
    // Nineteen bytes are the right length for a date, so this is refused for its contents. The
    // length is given because the literal holds zero bytes.
    const std::string Bin("\0\xFF\xFF\xFF\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 19);
    struct TCase {
        const char* Name;
        std::string Bytes;
        TOutcome Outcome;
        std::size_t Photos = 1; // photo records read
        // Distrusted photos are part of Photos too: 2 with 1 distrusted means one good record and
        // one that gives nothing to write.
        std::size_t Distrusted = 0;
        bool Committed = false;
    };
    // A 64-bit varint needs at most 10 bytes, so one of 11 is malformed. Nine bytes 0xFF and a
    // 0x01 give 2^64 - 1, a length that would wrap around if it were added to a position.
    const TCase Cases[] = {
        {"empty", "", NotAJournal},
        {"bad magic", "DTRX" + Good.substr(4), NotAJournal},
        {"version 3", Head(3) + Photo1, NotAJournal},
        {"version 0", Head(0) + Photo1, NotAJournal},
        {"header missing", "DTRJ\x02" + Photo1 + Commit, NotAJournal},
        {"header cut short", Head().substr(0, 20), NotAJournal},
        {"header's checksum", Head().substr(0, Head().size() - 1) + "!" + Photo1, NotAJournal},
        {"an id that is none", Head(2, "../../etc") + Photo1, NotAJournal},
        {"undoes an id that is none", Head(2, "20241212-104000-000001", "x/y") + Photo1,
         NotAJournal},
        {"header alone", Head(), Whole, 0},
        {"a photo and its mark", Good + Commit, Whole, 1, 0, true},
        {"varint of 11 bytes at the end", Good + "P" + std::string(10, '\x80') + "\x01", Torn},
        {"varint of 11 bytes, more after", Good + "P" + std::string(10, '\x80') + "\x01" + Commit,
         Damaged},
        {"length near 2^64 at the end", Good + Rec('P', "", std::string(9, '\xFF') + "\x01"), Torn},
        {"length near 2^64, more after",
         Good + Rec('P', "", std::string(9, '\xFF') + "\x01") + Commit, Damaged},
        {"length beyond the limit, checksum good",
         Good + Rec('P', std::string(JournalMaxRecord + 1, 'x')) + Commit, Damaged},
        {"field length not its encoding's",
         Good + PhotoRec("/p/b.jpg", {Field([](TRawField& F) {
                             // The texts are shortened along with the length, so the record still
                             // parses. What is left wrong is a date field of 6 bytes.
                             F.Len = 6;
                             F.Old = F.Old.substr(0, 6);
                             F.New = F.New.substr(0, 6);
                         })}) +
             Commit,
         Whole, 2, 1, true},
        {"encoding not its kind's",
         Good + PhotoRec("/p/b.jpg", {Field([](TRawField& F) { F.Encoding = 1; })}), Whole, 2, 1},
        {"unknown kind", Good + PhotoRec("/p/b.jpg", {Field([](TRawField& F) { F.Kind = 9; })}),
         Whole, 2, 1},
        {"old bytes no date text, checksum good",
         Good + PhotoRec("/p/b.jpg", {Field([&](TRawField& F) { F.Old = Bin; })}) + Commit, Whole,
         2, 1, true},
        {"new bytes no date text",
         Good + PhotoRec("/p/b.jpg", {Field([](TRawField& F) { F.New[4] = '-'; })}), Whole, 2, 1},
        {"zone no zone text",
         Good + PhotoRec("/p/b.jpg", {TRawField{3, 1, 0, 1100, 6, "+1:000", "+09:00"}}), Whole, 2,
         1},
        {"offset beyond 2^63",
         Good + PhotoRec("/p/b.jpg", {Field([](TRawField& F) { F.Offset = ~0ull - 3; })}), Whole, 2,
         1},
        {"fields overlap",
         Good + PhotoRec("/p/b.jpg", {TRawField{}, Field([](TRawField& F) {
                                          // The kind is another one, so that the overlap is the
                                          // one thing wrong: the first field has bytes 1000 to
                                          // 1019, 19 of text and the zero byte.
                                          F.Kind = 1;
                                          F.Offset = 1019; // on the first one's zero byte
                                      })}),
         Whole, 2, 1},
        {"a kind twice",
         Good + PhotoRec("/p/b.jpg", {TRawField{}, Field([](TRawField& F) { F.Offset = 2000; })}),
         Whole, 2, 1},
        {"path with a zero byte", Good + PhotoRec(std::string("/p/b\0.jpg", 9)), Whole, 2, 1},
        {"empty path", Head() + PhotoRec(""), Whole, 1, 1},
        {"version 1, unknown tag",
         Head(1) +
             Rec('P', PhotoPayload(0, "/p/a.jpg", {Field([](TRawField& F) { F.Kind = 7; })}, true)),
         Whole, 1, 1},
        {"shared prefix longer than the last path",
         Good + Rec('P', PhotoPayload(9, "b.jpg", {{}})) + Commit, Damaged},
        {"shared prefix of the first photo", Head() + Rec('P', PhotoPayload(1, "x", {{}})), Damaged,
         0},
        {"unknown flag", Good + PhotoRec("/p/b.jpg", {Field([](TRawField& F) { F.Flags = 4; })}),
         Damaged},
        {"first field shares with none",
         Good + PhotoRec("/p/b.jpg", {Field([](TRawField& F) { F.Flags = 1; })}), Damaged},
        {"a byte past the fields", Good + Rec('P', PhotoPayload(0, "/p/b", {{}}) + "x") + Commit,
         Damaged},
        {"field count near 2^64",
         Good + Rec('P', Varint(0) + Str("/b") + Varint(1) + Varint(1) + Varint(1) + Le(0, 8) +
                             Varint(~0ull >> 1)),
         Damaged},
        {"path length near 2^64", Good + Rec('P', Varint(0) + Varint(~0ull - 1) + "/b"), Damaged},
        {"unknown record type", Good + Rec('X', "") + Commit, Damaged},
        {"a second header", Good + Head().substr(5) + Commit, Damaged},
        {"a mark with a payload", Good + Rec('C', "x"), Damaged},
        {"the mark's checksum", Good + Commit.substr(0, 5) + "?", Torn},
        {"first photo's checksum, more after",
         Head() + Photo1.substr(0, Photo1.size() - 1) + "?" + PhotoRec("/p/b.jpg") + Commit,
         Damaged, 0},
        {"zeros after the records", Good + std::string(70000, '\0'), Torn},
        {"a whole record behind zeros", Good + std::string(7000, '\0') + Commit, Damaged},
    };
    const std::string File = Dir + "/case.journal";
    for (const TCase& C : Cases) {
        TJournalBatch B;
        // Each case is read from memory and again from a file, and both ways must give the same
        // answer and the same photos.
        const bool Read = ReadText(C.Bytes, B);
        ASSERT_TRUE(WriteBytes(File, {C.Bytes.begin(), C.Bytes.end()}));
        TJournalBatch FromFile;
        EXPECT_EQ(ReadJournal(File, FromFile), Read) << C.Name;
        EXPECT_EQ(FromFile.Photos, B.Photos) << C.Name;
        EXPECT_EQ(Read, C.Outcome != NotAJournal) << C.Name;
        if (!Read)
            continue;
        EXPECT_EQ(B.Torn, C.Outcome == Torn) << C.Name;
        EXPECT_EQ(B.Damaged, C.Outcome == Damaged) << C.Name;
        EXPECT_EQ(B.PhotoCount, C.Photos) << C.Name;
        EXPECT_EQ(B.Photos.size(), C.Photos) << C.Name;
        // For damage this is the number of photos read before it, otherwise 0.
        EXPECT_EQ(B.DamagedAfter, C.Outcome == Damaged ? C.Photos : 0) << C.Name;
        EXPECT_EQ(B.Distrusted, C.Distrusted) << C.Name;
        EXPECT_EQ(B.Committed, C.Committed) << C.Name;
        // A record not trusted gives nothing to write; every other one only
        // texts of its fields' encodings.
        std::size_t Distrusted = 0;
        for (const TJournalPhoto& P : B.Photos) {
            Distrusted += P.Trusted ? 0 : 1;
            if (!P.Trusted) {
                EXPECT_TRUE(P.Fields.empty()) << C.Name;
            }
            for (const TFieldWrite& F : P.Fields) {
                EXPECT_TRUE(FieldTextValid(EncodingOf(F.Field), F.Old)) << C.Name;
                EXPECT_TRUE(FieldTextValid(EncodingOf(F.Field), F.New)) << C.Name;
            }
        }
        EXPECT_EQ(Distrusted, C.Distrusted) << C.Name;
    }
}

TEST_F(JournalTest, StatesNewestFirstAndABatchInProgressIsNotTakenForACrash) {
    const std::string A = Batch({Photo("/p/a.jpg", 1)});
    const std::string Undo = Batch({Photo("/p/a.jpg", 1)}, true, A);
    const std::string Crashed = Batch({Photo("/p/b.jpg", 2)}, false);
    // Running stays alive to the end of the test, so its journal is still open while the lists are
    // read. Crashed was closed without a mark, and that is the difference the reader has to see.
    TJournal Running(Folder, "set");
    Running.Add(Photo("/p/c.jpg", 3));
    ASSERT_TRUE(Running.Sync());

    const std::vector<TJournalBatch> All = ListBatches(Folder);
    ASSERT_EQ(All.size(), 4u);
    EXPECT_EQ(All[0].Id, Running.Id());
    EXPECT_TRUE(All[0].InProgress);
    EXPECT_EQ(All[1].Id, Crashed);
    EXPECT_EQ(All[1].State(), TBatchState::Unfinished);
    EXPECT_EQ(All[2].Id, Undo);
    EXPECT_EQ(All[2].State(), TBatchState::Committed);
    EXPECT_EQ(All[3].Id, A);
    // A reads as undone because a later batch names it in Undoes; UndoneBy gives that batch's id.
    EXPECT_EQ(All[3].State(), TBatchState::Undone);
    EXPECT_EQ(All[3].UndoneBy, Undo);

    const std::vector<TJournalBatch> Left = UnfinishedBatches(Folder);
    ASSERT_EQ(Left.size(), 1u);
    EXPECT_EQ(Left[0].Id, Crashed);
    TJournalBatch Next;
    ASSERT_TRUE(NewestUndoable(Folder, Next));
    EXPECT_EQ(Next.Id, Crashed);
    ASSERT_EQ(Next.Photos.size(), 1u);
    EXPECT_EQ(Next.Photos[0].Path, "/p/b.jpg");

    // Undo after undo walks back, passing over undo batches: with the
    // crashed batch undone too, nothing is left (A is undone, the running
    // batch is another process's).
    const std::string UndoCrashed = Batch({Photo("/p/b.jpg", 2)}, true, Crashed);
    EXPECT_FALSE(NewestUndoable(Folder, Next));
    // An undo of A's undo writes A again: A is committed once more.
    const std::string Redo = Batch({Photo("/p/a.jpg", 1)}, true, Undo);
    std::vector<std::pair<std::string, TBatchState>> States;
    for (const TJournalBatch& B : ListBatches(Folder))
        States.emplace_back(B.Id, B.State());
    // Running has no mark yet, so State says Unfinished for it as for a crash; InProgress is what
    // sets the two apart.
    EXPECT_EQ(States, (std::vector<std::pair<std::string, TBatchState>>{
                          {Redo, TBatchState::Committed},
                          {UndoCrashed, TBatchState::Committed},
                          {Running.Id(), TBatchState::Unfinished},
                          {Crashed, TBatchState::Undone},
                          {Undo, TBatchState::Undone},
                          {A, TBatchState::Committed}}));
    ASSERT_TRUE(NewestUndoable(Folder, Next));
    // Redo names Undo, and Undo names A. An undo that is itself undone no longer counts, so A is
    // committed again and can be undone once more. The newer undo batches are passed over.
    EXPECT_EQ(Next.Id, A);
}

TEST_F(JournalTest, PruningRemovesOnlyUndoneBatchesForCountAndSizeAlwaysWithTheirUndo) {
    // Oldest first: A (many photos, the largest file), B undone by UB, C
    // undone by UC, D cut short, R written again by U2 undoing its undo
    // U1, P being written now and undone by UP, E.
    struct TRow {
        const char* Name;
        // The order is age, number of batches and total bytes, as the rows below show. A tight
        // value in one place and generous ones in the others let a single limit decide.
        TPruneLimits Limits;
        std::vector<std::string> Left; // oldest first
    };
    const std::int64_t Big = std::int64_t(64) << 20;
    // There are twelve batches. A limit of 10 is met by dropping B with UB. A limit of 9 takes C
    // with UC as well and ends at 8, because a batch and its undo go together. With 0, U1 and U2
    // go too, but R stays: it is committed again.
    const TRow Rows[] = {
        {"within every limit",
         {},
         {"A", "B", "UB", "C", "UC", "D", "R", "U1", "U2", "P", "UP", "E"}},
        // Not one of the batches that are not undone goes, however large.
        {"size", {90 * Day, 1000, 0}, {"A", "D", "R", "P", "UP", "E"}},
        {"count, one pair over",
         {90 * Day, 10, Big},
         {"A", "C", "UC", "D", "R", "U1", "U2", "P", "UP", "E"}},
        {"count, three over", {90 * Day, 9, Big}, {"A", "D", "R", "U1", "U2", "P", "UP", "E"}},
        {"count none", {90 * Day, 0, Big}, {"A", "D", "R", "P", "UP", "E"}},
        // Every finished batch; the cut-short one and the one being written
        // stay, and so does the undo of the one being written.
        {"age", {0, 1000, Big}, {"D", "P", "UP"}},
    };
    for (const TRow& Row : Rows) {
        std::filesystem::remove_all(Folder);
        std::map<std::string, std::string> Ids; // name -> id
        std::vector<TJournalPhoto> Many;
        for (int I = 0; I < 50; ++I)
            Many.push_back(Photo("/p/many/" + std::to_string(I), std::uint64_t(I)));
        Ids["A"] = Batch(Many);
        Ids["B"] = Batch({Photo("/p/b", 2)});
        Ids["UB"] = Batch({Photo("/p/b", 2)}, true, Ids["B"]);
        Ids["C"] = Batch({Photo("/p/c", 3)});
        Ids["UC"] = Batch({Photo("/p/c", 3)}, true, Ids["C"]);
        Ids["D"] = Batch({Photo("/p/d", 4)}, false);
        Ids["R"] = Batch({Photo("/p/r", 5)});
        Ids["U1"] = Batch({Photo("/p/r", 5)}, true, Ids["R"]);
        Ids["U2"] = Batch({Photo("/p/r", 5)}, true, Ids["U1"]);
        // P is still open when PruneJournal runs, which is what makes its batch one that is being
        // written.
        TJournal P(Folder, "set");
        P.Add(Photo("/p/p", 6));
        ASSERT_TRUE(P.Sync());
        Ids["P"] = P.Id();
        Ids["UP"] = Batch({Photo("/p/p", 6)}, true, Ids["P"]);
        Ids["E"] = Batch({Photo("/p/e", 7)});
        std::map<std::string, std::string> NameOf;
        for (const auto& [Name, Id] : Ids)
            NameOf[Id] = Name;
        // These hold the states and sizes before pruning. What stays must keep its state, and the
        // sizes of what went must add up to the bytes in the report.
        std::map<std::string, TBatchState> Before;
        std::map<std::string, std::int64_t> Size;
        for (const TJournalBatch& B : ListBatches(Folder)) {
            Before[B.Id] = B.State();
            Size[B.Id] = B.Bytes;
        }
        ASSERT_EQ(Before.size(), 12u);
        // This makes sure the chain is as meant: U2 undoes U1, so R is committed. If pruning took
        // U2 alone, U1 would count again and R would read as undone.
        ASSERT_EQ(Before[Ids["R"]], TBatchState::Committed);
        ASSERT_EQ(Before[Ids["U1"]], TBatchState::Undone);

        // The time is one nanosecond past now, so that with an age limit of 0 even the batch made
        // last is older than the limit.
        const TPruneReport Report = PruneJournal(Folder, JournalNow() + 1, Row.Limits);

        std::vector<std::string> Left;
        std::vector<std::string> Gone;
        for (const TJournalBatch& B : ListBatches(Folder)) {
            // Inserting at the front turns the list's newest first into oldest first, the order
            // the rows use.
            Left.insert(Left.begin(), NameOf[B.Id]);
            // What stays keeps its state: no batch reads as not undone.
            EXPECT_EQ(B.State(), Before[B.Id]) << Row.Name << " " << NameOf[B.Id];
        }
        EXPECT_EQ(Left, Row.Left) << Row.Name;
        std::int64_t Bytes = 0;
        // Before is a map and goes through the ids in ascending order, so Gone has that order and
        // Report.Ids is expected in it too.
        for (const auto& [Id, State] : Before)
            if (std::find(Left.begin(), Left.end(), NameOf[Id]) == Left.end()) {
                Gone.push_back(Id);
                Bytes += Size[Id];
            }
        EXPECT_EQ(Report.Ids, Gone) << Row.Name;
        EXPECT_EQ(Report.Batches, Gone.size()) << Row.Name;
        EXPECT_EQ(std::size_t(Report), Gone.size()) << Row.Name;
        EXPECT_EQ(Report.Bytes, Bytes) << Row.Name;
    }
}

TEST_F(JournalTest, AnUndoWithNothingToWriteStillMarksItsBatchUndone) {
    const std::string Older = Batch({Photo("/p/a.jpg", 1)});
    const std::string Cut = Batch({Photo("/p/b.jpg", 2)}, false);
    TJournalBatch Next;
    ASSERT_TRUE(NewestUndoable(Folder, Next));
    ASSERT_EQ(Next.Id, Cut);

    // Its photos had all changed since: the undo restored none.
    TJournal Undo(Folder, "undo " + Cut, Cut);
    EXPECT_FALSE(Undo.Created());
    // This journal was made with the id of the batch it undoes. With that id an empty journal is
    // still written, because the file itself is what marks Cut as undone. The plain set further
    // down has neither photo nor id and leaves nothing.
    ASSERT_TRUE(Undo.Sync());
    ASSERT_TRUE(Undo.Commit());
    EXPECT_TRUE(Undo.Created());
    Undo.Close();
    TJournalBatch U;
    ASSERT_TRUE(ReadJournal(Undo.FileName(), U));
    EXPECT_TRUE(U.Committed);
    EXPECT_EQ(U.PhotoCount, 0u);
    EXPECT_EQ(U.Undoes, Cut);

    const std::vector<TJournalBatch> All = ListBatches(Folder);
    ASSERT_EQ(All.size(), 3u);
    EXPECT_EQ(All[1].Id, Cut);
    EXPECT_EQ(All[1].State(), TBatchState::Undone);
    EXPECT_EQ(All[1].UndoneBy, Undo.Id());
    EXPECT_TRUE(UnfinishedBatches(Folder).empty());
    // Cut is newer than Older but undone now, so the next undo passes over it.
    ASSERT_TRUE(NewestUndoable(Folder, Next));
    EXPECT_EQ(Next.Id, Older);

    // A set or shift with no photo leaves no file.
    TJournal Set(Folder, "set");
    EXPECT_FALSE(Set.Commit());
    EXPECT_FALSE(Set.Created());
    EXPECT_EQ(ListBatches(Folder).size(), 3u);
}

// ---- One writer at a time -------------------------------------------------

TEST_F(JournalTest, ASecondWriterIsRefusedWithTheHoldersNameAndTakesTheLockOnceFree) {
    const std::string Lock = Folder + "/writer.lock";
    TJournalLock First;
    // The last number is how many milliseconds to wait; with 0 a lock that is taken is refused at
    // once.
    ASSERT_TRUE(First.Acquire(Folder, "datrelle-cli set", 0));
    EXPECT_TRUE(First.Held());
    EXPECT_EQ(ModeOf(Folder), 0700u);
    EXPECT_EQ(ModeOf(Lock), 0600u);
    const std::string Me = "datrelle-cli set, process " + std::to_string(::getpid());

    // Another object of this process: its own open file, so the locks
    // conflict; it waits, told once who it waits for.
    TJournalLock Second;
    std::vector<std::string> Told;
    const auto Start = std::chrono::steady_clock::now();
    // First keeps the lock, so the whole 150 ms pass. The callback gets the holder's words once,
    // not at each new try.
    EXPECT_FALSE(
        Second.Acquire(Folder, "Datrelle", 150, [&](const std::string& H) { Told.push_back(H); }));
    EXPECT_GE(std::chrono::steady_clock::now() - Start, std::chrono::milliseconds(150));
    EXPECT_FALSE(Second.Held());
    // Busy tells a lock that someone has from one that cannot be made. Here Error stays 0, while a
    // bad path, in the next test, gives an error and no Busy.
    EXPECT_TRUE(Second.Busy());
    EXPECT_EQ(Second.Error(), 0);
    EXPECT_EQ(Second.Holder(), Me);
    EXPECT_EQ(Told, std::vector<std::string>{Me});

    First.Release();
    EXPECT_FALSE(First.Held());
    ASSERT_TRUE(Second.Acquire(Folder, "Datrelle", 0));
    {
        TJournalLock Third;
        EXPECT_FALSE(Third.Acquire(Folder, "x", 0));
        EXPECT_EQ(Third.Holder(), "Datrelle, process " + std::to_string(::getpid()));
    }
    Second.Release();

    // Held by another process: the same, and free again once it is gone.
    int Up[2], Down[2];
    // Up carries the child's answer to the parent, Down the parent's word to the child. The child
    // holds the lock between the two, so the parent's refused attempt is sure to fall in that
    // time.
    ASSERT_EQ(::pipe(Up), 0);
    ASSERT_EQ(::pipe(Down), 0);
    const pid_t Child = ::fork();
    ASSERT_GE(Child, 0);
    // The child reports through its exit code and leaves by _exit, so it runs no more of the test
    // and no clean-up of objects copied from the parent.
    if (Child == 0) {
        TJournalLock L;
        const char Ok = L.Acquire(Folder, "Datrelle", 1000) ? 'y' : 'n';
        char Go = 0;
        if (::write(Up[1], &Ok, 1) != 1 || ::read(Down[0], &Go, 1) != 1)
            ::_exit(2);
        ::_exit(0); // the lock goes with the process
    }
    char Ok = 0;
    // This blocks until the child has tried the lock, so there is no race with the attempt below.
    ASSERT_EQ(::read(Up[0], &Ok, 1), 1);
    ASSERT_EQ(Ok, 'y');
    TJournalLock Mine;
    EXPECT_FALSE(Mine.Acquire(Folder, "datrelle-cli undo", 50));
    EXPECT_TRUE(Mine.Busy());
    EXPECT_EQ(Mine.Holder(), "Datrelle, process " + std::to_string(Child));
    // Lets the child end. It does not release the lock itself; the system drops it when the
    // process goes, and that has happened once waitpid returns.
    ASSERT_EQ(::write(Down[1], "g", 1), 1);
    int Status = 0;
    ASSERT_EQ(::waitpid(Child, &Status, 0), Child);
    EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);
    EXPECT_TRUE(Mine.Acquire(Folder, "datrelle-cli undo", 1000));
    for (int Fd : {Up[0], Up[1], Down[0], Down[1]})
        ::close(Fd);
}

TEST_F(JournalTest, TheHoldersWordsAreShownSafelyAndALockThatCannotBeMadeSaysWhy) {
    struct TCase {
        std::string Words; // in the lock file of a holder
        std::string Shown;
    };
    // A control character becomes a question mark, a line break a space, and blanks at the ends
    // go. The bytes 0xC2 0x85 are one valid character, a control one, and give one mark; 0xE6 0x97
    // are a three-byte character cut short and give one for each byte. The text stops at 512
    // characters.
    const TCase Cases[] = {
        {"", "another process"},
        {"  \n\t ", "another process"},
        {"evil\x1b[31m\nname\r", "evil?[31m name"},
        {std::string("a\0b", 3), "a?b"},
        {"日付 \xC2\x85 \xE6\x97", "日付 ? ??"},
        {std::string(10000, 'a'), std::string(512, 'a')},
    };
    ASSERT_TRUE(std::filesystem::create_directories(Folder));
    for (const TCase& C : Cases) {
        const int Fd = ::open((Folder + "/writer.lock").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(Fd, 0);
        ASSERT_EQ(::write(Fd, C.Words.data(), C.Words.size()), ssize_t(C.Words.size()));
        // A flock belongs to the open file and not to the process, so Acquire, which opens the
        // file for itself, is refused even within this one process.
        ASSERT_EQ(::flock(Fd, LOCK_EX), 0);
        TJournalLock L;
        EXPECT_FALSE(L.Acquire(Folder, "me", 0));
        EXPECT_EQ(L.Holder(), C.Shown) << C.Words.substr(0, 20);
        ::close(Fd);
    }

    // A folder under a file, a lock file that is a symbolic link: cannot,
    // not busy.
    Write("blocker", std::vector<std::uint8_t>{1});
    TJournalLock L;
    // "blocker" is a file, so no folder can be made below it. There is nobody to wait for, hence
    // an error and not Busy.
    EXPECT_FALSE(L.Acquire(Dir + "/blocker/journal", "me", 0));
    EXPECT_FALSE(L.Busy());
    EXPECT_EQ(L.Error(), ENOTDIR);
    ASSERT_EQ(::unlink((Folder + "/writer.lock").c_str()), 0);
    // The link leads to a file that exists, so following it would succeed. ELOOP is the answer of
    // an open that does not follow links.
    ASSERT_EQ(::symlink((Dir + "/blocker").c_str(), (Folder + "/writer.lock").c_str()), 0);
    EXPECT_FALSE(L.Acquire(Folder, "me", 0));
    EXPECT_FALSE(L.Busy());
    EXPECT_EQ(L.Error(), ELOOP);
}

TEST_F(JournalTest, FolderComesFromXdgStateHomeElseHome) {
    const char* OldState = std::getenv("XDG_STATE_HOME");
    // The text is copied at once, because a later setenv may make the pointer from getenv invalid.
    // Afterwards OldState is just compared with null.
    const std::string Saved = OldState != nullptr ? OldState : "";
    ::setenv("XDG_STATE_HOME", "/tmp/st", 1);
    EXPECT_EQ(JournalFolder(), "/tmp/st/datrelle/journal");
    ::setenv("XDG_STATE_HOME", "relative", 1); // not absolute: ignored
    const char* Home = std::getenv("HOME");
    if (Home != nullptr && Home[0] == '/') {
        EXPECT_EQ(JournalFolder(), std::string(Home) + "/.local/state/datrelle/journal");
    }
    // A variable that was not set must be unset again, not set to an empty text, to leave the
    // environment as it was found.
    if (OldState != nullptr)
        ::setenv("XDG_STATE_HOME", Saved.c_str(), 1);
    else
        ::unsetenv("XDG_STATE_HOME");
}

// ---- The batch with a journal -------------------------------------------

class JournaledBatchTest : public JournalTest {
protected:
    // Rec and Texts are what was read before a batch, and Bytes is the whole file at that time.
    // Run does not refresh them, so a test that goes on with the same photos has to read them
    // again.
    struct TPhoto {
        std::string Path;
        TDatenOffset Rec;
        TDateTexts Texts;
        std::vector<std::uint8_t> Bytes;
    };
    // DateTime gets a value of its own, unlike DateTimeOriginal, so that fields mixed up by a
    // write or an undo would show.
    TPhoto Make(const std::string& Name, const std::string& Original, bool Zone = false) {
        ExifJpegBuilder B;
        B.DateTimeOriginal = Original;
        B.DateTime = "2001:02:03 04:05:06";
        if (Zone)
            B.Tags.push_back(ExifTag::Ascii(ExifDir::Exif, 0x9011, "+01:00"));
        TPhoto P;
        P.Path = Write(Name, B);
        EXPECT_TRUE(ReadPhotoFile(P.Path, Info, P.Rec, P.Texts));
        P.Bytes = ReadBytes(P.Path);
        return P;
    }
    // Runs Change (with Zone) over Photos through a journaled batch; the id.
    std::string Run(const TDateChange& Change, std::vector<TPhoto>& Photos,
                    const std::string& Zone = {}) {
        // J is declared before the batch that holds a pointer to it, so it outlives B.
        TJournal J(Folder, "test");
        TBatchOptions O;
        O.Journal = &J;
        O.Zone = Zone;
        TWriteBatch B(Change, Info, O);
        for (TPhoto& P : Photos)
            B.Write(P.Rec, P.Texts);
        B.Finish();
        for (std::size_t I = 0; I < Photos.size(); ++I)
            EXPECT_TRUE(B.File(I).Result.Ok()) << I;
        return J.Id();
    }
    // Undoes batch Id through a journaled restore batch; each file's status.
    std::vector<TWriteStatus> Undo(const std::string& Id, std::string* UndoId = nullptr) {
        TJournalBatch Old;
        EXPECT_TRUE(FindBatch(Folder, Id, Old));
        // Naming Id here makes the old batch read as undone. J also records the restore itself, so
        // that the undo can be undone in turn.
        TJournal J(Folder, "undo", Id);
        TBatchOptions O;
        O.Journal = &J;
        O.HardLinks = true;
        TWriteBatch B(RestoreDates(), Info, O);
        for (const TJournalPhoto& P : Old.Photos)
            B.Write(P);
        B.Finish();
        std::vector<TWriteStatus> Out;
        for (std::size_t I = 0; I < B.Count(); ++I)
            Out.push_back(B.File(I).Result.Status);
        if (UndoId)
            *UndoId = J.Id();
        return Out;
    }
};

TEST_F(JournaledBatchTest, SetShiftAndAnUndoOfAnUndoAreUndoneToTheByte) {
    std::vector<TPhoto> Photos = {Make("a.jpg", "2019:01:02 03:04:05", true),
                                  Make("b.jpg", "2019:07:08 09:10:11")};
    const std::vector<TWriteStatus> AllOk(2, TWriteStatus::Written);

    const std::string Set = Run(SetDates("2024:05:06 07:08:09"), Photos, "+09:00");
    EXPECT_NE(ReadBytes(Photos[0].Path), Photos[0].Bytes);
    std::string UndoId;
    EXPECT_EQ(Undo(Set, &UndoId), AllOk);
    for (const TPhoto& P : Photos)
        EXPECT_EQ(ReadBytes(P.Path), P.Bytes) << P.Path;

    // The undo of the undo writes the set again, byte for byte.
    EXPECT_EQ(Undo(UndoId), std::vector<TWriteStatus>(2, TWriteStatus::Written));
    for (const TPhoto& P : Photos) {
        TDatenOffset Rec;
        TDateTexts Texts;
        ASSERT_TRUE(ReadPhotoFile(P.Path, Info, Rec, Texts));
        EXPECT_EQ(Texts.Original, "2024:05:06 07:08:09");
        EXPECT_EQ(Texts.DateTime, "2024:05:06 07:08:09");
        EXPECT_EQ(ReadBytes(P.Path).size(), P.Bytes.size());
    }

    // A shift from the original bytes, undone.
    for (TPhoto& P : Photos) {
        ASSERT_TRUE(WriteBytes(P.Path, P.Bytes));
        // Run takes the places and old texts from Rec and Texts, so they are read again once the
        // original bytes are back.
        ASSERT_TRUE(ReadPhotoFile(P.Path, Info, P.Rec, P.Texts));
    }
    // Thirty hours back takes 2019:01:02 03:04:05 to 2018:12:31 21:04:05, over the end of a year.
    const std::string Shift = Run(ShiftDates(-3600 * 30), Photos);
    EXPECT_EQ(Undo(Shift), AllOk);
    for (const TPhoto& P : Photos)
        EXPECT_EQ(ReadBytes(P.Path), P.Bytes) << P.Path;
}

TEST_F(JournaledBatchTest, AFieldChangedSinceOrAReplacedFileIsLeftAloneAndTheOthersRestored) {
    std::vector<TPhoto> Photos = {Make("a.jpg", "2019:01:02 03:04:05"),
                                  Make("b.jpg", "2019:07:08 09:10:11"),
                                  Make("c.jpg", "2018:01:01 00:00:00")};
    const std::string Set = Run(SetDates("2024:05:06 07:08:09"), Photos);

    // a: someone else writes DateTime afterwards; c: replaced by a copy.
    std::vector<std::uint8_t> Changed = ReadBytes(Photos[0].Path);
    const std::string Other = "2030:01:01 00:00:00";
    // Rec was read before the set but still has the right place, as a set overwrites the text
    // where it stands.
    std::copy(Other.begin(), Other.end(), Changed.begin() + Photos[0].Rec.OfsDateTime);
    // After this it still counts as the same file: the status expected below is Changed, not
    // NotSameFile.
    ASSERT_TRUE(WriteBytes(Photos[0].Path, Changed));
    const std::vector<std::uint8_t> Copy = ReadBytes(Photos[2].Path);
    // Made while the original still lives, so it cannot take its inode.
    ASSERT_TRUE(WriteBytes(Photos[2].Path + ".new", Copy));
    ASSERT_EQ(::rename((Photos[2].Path + ".new").c_str(), Photos[2].Path.c_str()), 0);

    // The statuses come in the journal's order. a.jpg holds a value that is neither the old nor
    // the new one, and c.jpg has another inode; b.jpg is restored regardless.
    EXPECT_EQ(Undo(Set), (std::vector<TWriteStatus>{TWriteStatus::Changed, TWriteStatus::Written,
                                                    TWriteStatus::NotSameFile}));
    // Its DateTimeOriginal still held the batch's new value and could have been put back, but one
    // changed field leaves the whole photo alone.
    EXPECT_EQ(ReadBytes(Photos[0].Path), Changed); // not a byte of it
    EXPECT_EQ(ReadBytes(Photos[1].Path), Photos[1].Bytes);
    EXPECT_EQ(ReadBytes(Photos[2].Path), Copy);
}

TEST_F(JournaledBatchTest, APhotoLeftWithMixedFieldsIsRolledBackAndOneNotWrittenCountsAsRestored) {
    std::vector<TPhoto> Photos = {Make("a.jpg", "2019:01:02 03:04:05"),
                                  Make("b.jpg", "2019:07:08 09:10:11")};
    const std::string Set = Run(SetDates("2024:05:06 07:08:09"), Photos);
    // As a crash leaves them: a with its DateTime old again, b untouched.
    std::vector<std::uint8_t> Mixed = ReadBytes(Photos[0].Path);
    // Puts back the 19 characters of DateTime alone. DateTimeOriginal keeps the new date, so the
    // photo is in the state between two field writes.
    std::copy(Photos[0].Bytes.begin() + Photos[0].Rec.OfsDateTime,
              Photos[0].Bytes.begin() + Photos[0].Rec.OfsDateTime + 19,
              Mixed.begin() + Photos[0].Rec.OfsDateTime);
    ASSERT_TRUE(WriteBytes(Photos[0].Path, Mixed));
    ASSERT_TRUE(WriteBytes(Photos[1].Path, Photos[1].Bytes));
    // A field may hold its old or its new text; either is a state the batch itself can leave. For
    // b.jpg nothing is left to change, and it is still reported as Written.
    EXPECT_EQ(Undo(Set), std::vector<TWriteStatus>(2, TWriteStatus::Written));
    for (const TPhoto& P : Photos)
        EXPECT_EQ(ReadBytes(P.Path), P.Bytes) << P.Path;
}

TEST_F(JournaledBatchTest, NothingIsWrittenWhenTheJournalCannotBeAndADryRunKeepsNone) {
    std::vector<TPhoto> Photos = {Make("a.jpg", "2019:01:02 03:04:05")};
    // The journal's folder would lie under a file.
    Write("blocker", std::vector<std::uint8_t>{1});
    // Making the object does not touch the disk. The failure shows later, in the batch, as the
    // status of the photo.
    TJournal J(Dir + "/blocker/journal", "set");
    TBatchOptions O;
    O.Journal = &J;
    {
        TWriteBatch B(SetDates("2024:05:06 07:08:09"), Info, O);
        B.Write(Photos[0].Rec, Photos[0].Texts);
        B.Finish();
        EXPECT_EQ(B.File(0).Result.Status, TWriteStatus::JournalFailed);
        EXPECT_EQ(B.File(0).Result.Error, ENOTDIR);
    }
    // The photo is written only once its record is in the journal, so without a journal it keeps
    // its bytes.
    EXPECT_EQ(ReadBytes(Photos[0].Path), Photos[0].Bytes);

    TJournal Dry(Folder, "set --dry-run");
    O.Journal = &Dry;
    O.DryRun = true;
    TWriteBatch B(SetDates("2024:05:06 07:08:09"), Info, O);
    B.Write(Photos[0].Rec, Photos[0].Texts);
    B.Finish();
    EXPECT_TRUE(B.File(0).Result.Ok());
    EXPECT_FALSE(Dry.Created());
    // The first Sync would have made the folder, so its absence shows that the dry run did not get
    // that far.
    EXPECT_FALSE(std::filesystem::exists(Folder));
}

TEST_F(JournaledBatchTest, ABatchCutShortIsFoundByItsIdAndRolledBackAloneExactly) {
    std::vector<TPhoto> Photos = {Make("a.jpg", "2019:01:02 03:04:05", true),
                                  Make("b.jpg", "2019:07:08 09:10:11")};
    std::vector<TPhoto> Later = {Make("c.jpg", "2018:01:01 00:00:00")};
    const std::string Cut = Run(SetDates("2024:05:06 07:08:09"), Photos, "+09:00");
    // As a crash before the commit mark leaves it: the mark is not there.
    const std::string File = Folder + "/" + Cut + ".journal";
    std::vector<std::uint8_t> Bytes = ReadBytes(File);
    // Six bytes are exactly the commit mark, so the file now ends between two records. That is why
    // neither Torn nor Damaged is set below.
    Bytes.resize(Bytes.size() - 6);
    ASSERT_TRUE(WriteBytes(File, Bytes));
    // A newer, committed batch over another photo, to show that the older unfinished one can be
    // undone out of turn.
    const std::string After = Run(SetDates("2030:01:01 00:00:00"), Later);
    const std::vector<std::uint8_t> LaterBytes = ReadBytes(Later[0].Path);

    const std::vector<TJournalBatch> Left = UnfinishedBatches(Folder);
    ASSERT_EQ(Left.size(), 1u);
    EXPECT_EQ(Left[0].Id, Cut);
    TJournalBatch B;
    ASSERT_TRUE(FindBatch(Folder, Cut, B));
    EXPECT_EQ(B.State(), TBatchState::Unfinished);
    EXPECT_FALSE(B.Torn || B.Damaged);
    ASSERT_EQ(B.Photos.size(), 2u);
    EXPECT_EQ(B.Photos[0].Path, Photos[0].Path);

    std::string UndoId;
    EXPECT_EQ(Undo(Cut, &UndoId), std::vector<TWriteStatus>(2, TWriteStatus::Written));
    for (const TPhoto& P : Photos)
        EXPECT_EQ(ReadBytes(P.Path), P.Bytes) << P.Path;
    EXPECT_EQ(ReadBytes(Later[0].Path), LaterBytes); // the newer batch untouched
    std::vector<std::pair<std::string, TBatchState>> States;
    for (const TJournalBatch& J : ListBatches(Folder))
        States.emplace_back(J.Id, J.State());
    EXPECT_EQ(States,
              (std::vector<std::pair<std::string, TBatchState>>{{UndoId, TBatchState::Committed},
                                                                {After, TBatchState::Committed},
                                                                {Cut, TBatchState::Undone}}));
    EXPECT_TRUE(UnfinishedBatches(Folder).empty());
}

TEST_F(JournaledBatchTest, ACraftedRecordWithAGoodChecksumCannotMakeAnUndoWriteBytesThatAreNoDate) {
    std::vector<TPhoto> Photos = {Make("a.jpg", "2019:01:02 03:04:05"),
                                  Make("b.jpg", "2019:07:08 09:10:11")};
    const std::string Set = Run(SetDates("2024:05:06 07:08:09"), Photos);
    TJournalBatch Real;
    ASSERT_TRUE(FindBatch(Folder, Set, Real));
    ASSERT_EQ(Real.Photos.size(), 2u);
    ASSERT_TRUE(std::filesystem::remove(Real.FileName));
    const std::vector<std::uint8_t> Written = ReadBytes(Photos[0].Path);

    // a.jpg's record asks for zeros and 0xFF in its first date; the other
    // field of the record is a good one, and b.jpg's record is true.
    TJournalPhoto Evil = Real.Photos[0];
    // The path, inode and places in the record stay true, so the bad text in this one field is the
    // sole reason to refuse it.
    Evil.Fields[0].Old = std::string("\0\xFF\xFF\xFF\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 19);
    // The checksums are worked out over the altered bytes and match, so the refusal has to come
    // from the contents.
    const std::string Crafted =
        Head(2, "20241212-104000-000009") + PhotoRecOf(Evil) + PhotoRecOf(Real.Photos[1]) + Commit;
    ASSERT_TRUE(
        WriteBytes(Folder + "/20241212-104000-000009.journal", {Crafted.begin(), Crafted.end()}));
    TJournalBatch B;
    ASSERT_TRUE(FindBatch(Folder, "20241212-104000-000009", B));
    EXPECT_EQ(B.Distrusted, 1u);
    ASSERT_EQ(B.Photos.size(), 2u);
    // The record is distrusted as a whole: its second field is a good one but is not written back
    // either.
    EXPECT_FALSE(B.Photos[0].Trusted);
    EXPECT_TRUE(B.Photos[1].Trusted);

    Undo("20241212-104000-000009");
    EXPECT_EQ(ReadBytes(Photos[0].Path), Written); // not a byte of it
    EXPECT_EQ(ReadBytes(Photos[1].Path), Photos[1].Bytes);

    // Nor does the writer keep such a record: the photo would not be written.
    TJournal J(Folder, "set");
    J.Add(Evil);
    EXPECT_FALSE(J.Sync());
    EXPECT_EQ(J.Error(), EINVAL);
    EXPECT_FALSE(J.Created());
}

} // namespace
