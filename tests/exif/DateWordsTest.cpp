// The table of date words: every write status, errno, refused tag and skip
// reason in the window's Japanese and datrelle-cli's English, an undo's
// failures, the summaries of a job, and a journal batch as the undo menu,
// the start-up question and the CLI's hint name it.
#include "exif/DateWords.h"
#include "exif/UnitMsg.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Sets only the status and errno and leaves the other facts at their defaults. The tests rely on
// that, since the words change when a field is named.
TWriteResult Result(TWriteStatus Status, int Error = 0) {
    TWriteResult R;
    R.Status = Status;
    R.Error = Error;
    return R;
}

// Adds the place in the file that a result is about. The same status then reads differently:
// OutOfRange without a field speaks of the date for this file, with one of the shifted field.
// IoError with errno 0 means no work buffer without a field, and an unexpected end of file with
// one.
TWriteResult AtField(TWriteStatus Status, TFieldKind Field, std::int64_t Offset, int Error = 0) {
    TWriteResult R = Result(Status, Error);
    R.Field = Field;
    R.Offset = Offset;
    return R;
}

// The English words quote the C library's own text for an errno, which differs between systems, so
// the expected strings are built from it when the test runs. The copy into a string is needed
// because a later strerror call may overwrite the buffer.
std::string Sys(int Error) {
    return std::strerror(Error);
}

// One row of the word tables: a result and its exact words in both languages. The texts are
// strings and not literals because many English ones are joined from parts.
struct TWordsCase {
    TWriteResult R;
    std::string Japanese;
    std::string English;
};

// The date a user asked for, handed to the wording beside the result. The English texts for
// BadDate and for an OutOfRange without a field quote it; the Japanese ones do not.
constexpr const char* Asked = "2026:12:31 10:00:00";

// Pins the exact text for each status, with extra rows where a further fact changes the words: the
// errno, a named field, the list of refused tags or the unconfirmed flag. Rewording a message
// means changing its row here too.
TEST(DateWordsTest, EveryWriteStatusIsWordedInBothLanguagesFromItsFacts) {
    TWriteResult Unconfirmed = Result(TWriteStatus::IoError, EIO);
    // The flag separates a write that failed from one that was made but not confirmed. Without it
    // the Japanese text says the file is as it was; with it that promise must not be made.
    Unconfirmed.Unconfirmed = true;
    TWriteResult Linked = Result(TWriteStatus::HardLinked);
    Linked.OtherNames = 3;
    TWriteResult Partly = Result(TWriteStatus::PartlyWritten);
    // In each refusal the first number is the tag's type and the second its size in bytes, so 3 is
    // worded as SHORT. With two refused tags the Japanese text puts a carriage return between them
    // and the English one a semicolon.
    Partly.Refused = {{TFieldKind::DateTimeOriginal, {TDateRefusal::NotAscii, 3, 10, 0}},
                      {TFieldKind::DateTimeDigitized, {TDateRefusal::Outside, 2, 20, 0xFF00}}};
    TWriteResult Refused = Result(TWriteStatus::NoDateField);
    // When a tag was found but refused, the words give the reason for that tag and not the general
    // message that there is no date field.
    Refused.Refused = {{TFieldKind::DateTime, {TDateRefusal::Inline, 2, 4, 0}}};
    // The range text is shared by the rows with and without a field, so both must end in the same
    // words. The English half begins with a blank because it is appended straight to its subject.
    const std::string Range = "0001:01:01 00:00:00 〜 9999:12:31 23:59:59 の範囲を超えます";
    const std::string Outside = " would lie outside 0001:01:01 00:00:00 .. 9999:12:31 23:59:59";
    // For errno values with no Japanese phrase of their own, such as EXDEV, the symbol is shown,
    // while English falls back on the system's text. EACCES and EROFS split ReadOnly into a
    // read-only file and a read-only file system. Locked gives the same sentence whatever the
    // system calls the error, so its errno doesn't appear in the row's words.
    const TWordsCase Cases[] = {
        {Result(TWriteStatus::Written), "", ""},
        {Partly,
         "DateTimeOriginalは書き換えていません（文字列ではなくSHORT型で記録されています）"
         "\rDateTimeDigitizedは書き換えていません（EXIFセグメントの外に記録されています）",
         "DateTimeOriginal not written (stored as SHORT, not as text); DateTimeDigitized not "
         "written (stored outside the EXIF segment)"},
        {Linked, "ほかに3個の名前（ハードリンク）があり、書き込むとそれらも変わります",
         "has 3 other names (hard links); writing would change them too"},
        {Result(TWriteStatus::NotExifJpeg), "サムネイル付きのEXIF JPEGではありません",
         "not an EXIF JPEG with a thumbnail"},
        {Result(TWriteStatus::NoDateField), "日付の項目がありません", "has no date field to write"},
        {Refused,
         "DateTimeは書き換えていません（ディレクトリ項目の中に4バイトの文字列で記録されて"
         "います）",
         "DateTime not written (stored as 4 bytes of text inside its directory entry)"},
        {Result(TWriteStatus::CannotOpen, ENOENT),
         "書き込み用に開けません（ファイルが見つかりません）",
         "cannot be opened for writing (" + Sys(ENOENT) + ")"},
        {Result(TWriteStatus::CannotOpen, EISDIR), "書き込み用に開けません（フォルダです）",
         "cannot be opened for writing (" + Sys(EISDIR) + ")"},
        {Result(TWriteStatus::CannotOpen, EXDEV), "書き込み用に開けません（システムエラー EXDEV）",
         "cannot be opened for writing (" + Sys(EXDEV) + ")"},
        {Result(TWriteStatus::Locked, EWOULDBLOCK), "ほかのプログラムが使用中です",
         "locked by another program"},
        {Result(TWriteStatus::ReadOnly, EACCES), "読み取り専用のファイルです", "read-only"},
        {Result(TWriteStatus::ReadOnly, EROFS), "読み取り専用のファイルシステムにあります",
         "read-only (the file system is mounted read-only)"},
        {AtField(TWriteStatus::FieldCheck, TFieldKind::DateTime, 1234),
         "フォルダを読み込んだ後にファイルが変更されました（DateTimeの位置 1234 "
         "に日付がありません）",
         "a date field failed the check (DateTime at offset 1234)"},
        {AtField(TWriteStatus::FieldCheck, TFieldKind::OffsetTime, 1300),
         "フォルダを読み込んだ後にファイルが変更されました（OffsetTimeの位置 1300 "
         "にタイムゾーンがありません）",
         "a time-zone field failed the check (OffsetTime at offset 1300)"},
        {Result(TWriteStatus::BadDate), "書き込む日時が「YYYY:MM:DD HH:MM:SS」の形ではありません",
         "not a date and time in the form YYYY:MM:DD HH:MM:SS: \"" + std::string(Asked) + "\""},
        {AtField(TWriteStatus::NotADate, TFieldKind::DateTimeDigitized, 900),
         "DateTimeDigitizedに、ずらせる日付がありません（位置 900）。ファイルは元のままです",
         "DateTimeDigitized holds no date to shift (at offset 900)"},
        {Result(TWriteStatus::OutOfRange), "書き込む日付が " + Range,
         "the date for this file (" + std::string(Asked) + " and its steps)" + Outside},
        {AtField(TWriteStatus::OutOfRange, TFieldKind::DateTimeOriginal, 1000),
         "ずらしたDateTimeOriginalが " + Range, "the shifted DateTimeOriginal" + Outside},
        {AtField(TWriteStatus::Changed, TFieldKind::DateTimeOriginal, 1234),
         "フォルダを読み込んだ後にDateTimeOriginalが変更されました（位置 1234）。二重にずらさ"
         "ないよう、書き込んでいません",
         "DateTimeOriginal changed since it was read (at offset 1234); not shifted"},
        {Result(TWriteStatus::CannotSetTimes, EPERM),
         "ファイルの日時を設定できません（アクセスが許可されていません）。ファイルは元のままです",
         "the file's times cannot be set as --mtime asks (" + Sys(EPERM) + "); not written"},
        {Result(TWriteStatus::NotSameFile),
         "フォルダを読み込んだ後にファイルが置き換えられました（別のファイルか、シンボリックリンク"
         "か、サイズが変わりました）。書き込んでいません",
         "replaced since it was read (another file, a symbolic link, or its size changed); not "
         "written"},
        {Result(TWriteStatus::JournalFailed, ENOSPC),
         "取り消し用の記録を書き込めません（ディスクの空きがありません）。ファイルは元のままです",
         "the undo journal cannot be written (" + Sys(ENOSPC) + "); not written"},
        {Result(TWriteStatus::IoError, ENOSPC),
         "書き込みに失敗しました（ディスクの空きがありません）。ファイルは元のままです",
         "I/O error (" + Sys(ENOSPC) + ")"},
        {Unconfirmed,
         "書き込みがディスク上で確認できませんでした（ディスクの読み書きに失敗しました）",
         "I/O error (written, but not confirmed on disk: " + Sys(EIO) + ")"},
        // A write that ended early: a field, no errno.
        {AtField(TWriteStatus::IoError, TFieldKind::DateTime, 1234),
         "書き込みに失敗しました（ファイルが途中で終わっています）。ファイルは元のままです",
         "I/O error (unexpected end of file)"},
        {Result(TWriteStatus::IoError), "作業用のメモリがありません", "I/O error (no work buffer)"},
        {Result(TWriteStatus::Unchanged), "すでにこの日付です", "already holds these dates"},
    };
    for (const TWordsCase& C : Cases) {
        SCOPED_TRACE(C.English);
        EXPECT_EQ(WriteFailureWords(C.R, LangJapanese, Asked), C.Japanese);
        EXPECT_EQ(WriteFailureWords(C.R, LangEnglish, Asked), C.English);
    }
    // The table speaks Japanese for LangJapanese only.
    for (const int Other : {LangUser, 3, -1})
        EXPECT_EQ(WriteFailureWords(Linked, Other), WriteFailureWords(Linked, LangEnglish));
}

// Walks the statuses by number, so it needs them to run from 0 without gaps. A status added after
// Unchanged is not covered until the loop's bound is moved.
TEST(DateWordsTest, NoStatusButWrittenGoesWithoutWords) {
    // Unchanged is the last status.
    for (int S = 0; S <= int(TWriteStatus::Unchanged); ++S) {
        // The result has no field, no errno and no refusals, so a status must find words even when
        // it carries no facts at all.
        const TWriteResult R = Result(TWriteStatus(S));
        for (const int Language : {LangJapanese, LangEnglish}) {
            SCOPED_TRACE(std::to_string(S) + " in language " + std::to_string(Language));
            // Empty words mean success: they must be empty exactly when Ok() holds, in both
            // directions. A failure without a text would otherwise reach the user as if nothing
            // had gone wrong.
            EXPECT_EQ(WriteFailureWords(R, Language).empty(), R.Ok());
            EXPECT_EQ(UndoFailureWords(R, Language).empty(), R.Ok());
        }
    }
}

// An undo compares with what the batch wrote and not with what was read from the folder, so
// Changed, NotSameFile and Unchanged need sentences of their own. For example, Unchanged says that
// the old dates are already there, where a write would say the new ones are.
TEST(DateWordsTest, AnUndoWordsTheFieldsAndFilesChangedSinceTheBatch) {
    // Its expected words are taken from WriteFailureWords, so the row checks only that an undo
    // passes other statuses on. The wording itself is pinned in the table for writes.
    const TWriteResult NoSpace = Result(TWriteStatus::IoError, ENOSPC);
    const TWordsCase Cases[] = {
        {AtField(TWriteStatus::Changed, TFieldKind::DateTimeOriginal, 1234),
         "日付を変更した後にDateTimeOriginalが変更されました（位置 1234）。元に戻していません",
         "DateTimeOriginal changed since the batch wrote it (at offset 1234); not restored"},
        {Result(TWriteStatus::NotSameFile),
         "日付を変更したときのファイルではなくなっています（別のファイルか、サイズが変わりま"
         "した）",
         "no longer the file the batch wrote (another file, or its size changed); left alone"},
        {Result(TWriteStatus::Unchanged), "すでに元の日付です", "holds its old dates already"},
        // Every other status as a write words it.
        {NoSpace, WriteFailureWords(NoSpace, LangJapanese),
         WriteFailureWords(NoSpace, LangEnglish)},
        {Result(TWriteStatus::Written), "", ""},
    };
    for (const TWordsCase& C : Cases) {
        SCOPED_TRACE(C.English);
        EXPECT_EQ(UndoFailureWords(C.R, LangJapanese), C.Japanese);
        EXPECT_EQ(UndoFailureWords(C.R, LangEnglish), C.English);
    }
}

// Checks the smaller phrases that the longer messages put in their brackets, then the reasons why
// a photo or a folder was skipped.
TEST(DateWordsTest, ErrnosRefusalsAndSkipsAreWordedInBothLanguages) {
    struct TErrno {
        int Error;
        std::string Japanese, English;
    };
    // Errno 0 stands for a file that ended early and gets words of its own in English too, not the
    // system's text for 0. EACCES and EPERM share one Japanese phrase. A number without a symbol,
    // such as -5, is shown as the number itself.
    const TErrno Errnos[] = {
        {0, "ファイルが途中で終わっています", "unexpected end of file"},
        {ENOENT, "ファイルが見つかりません", Sys(ENOENT)},
        {EACCES, "アクセスが許可されていません", Sys(EACCES)},
        {EPERM, "アクセスが許可されていません", Sys(EPERM)},
        {EDQUOT, "ディスクの使用量が上限に達しています", Sys(EDQUOT)},
        {EWOULDBLOCK, "使用中です", Sys(EWOULDBLOCK)},
        {ESTALE, "ネットワーク上のファイルが無効になりました", Sys(ESTALE)},
        {EXDEV, "システムエラー EXDEV", Sys(EXDEV)},
        {-5, "システムエラー -5", Sys(-5)},
    };
    for (const TErrno& E : Errnos) {
        SCOPED_TRACE(E.Error);
        EXPECT_EQ(ErrnoWords(E.Error, LangJapanese), E.Japanese);
        EXPECT_EQ(ErrnoWords(E.Error, LangEnglish), E.English);
    }
    // The same sentence as for a write result with the unconfirmed flag, here made from an errno
    // alone. The two must stay alike.
    EXPECT_EQ(SyncFailureWords(ENOSPC, LangJapanese),
              "書き込みがディスク上で確認できませんでした（ディスクの空きがありません）");
    EXPECT_EQ(SyncFailureWords(ENOSPC, LangEnglish),
              "I/O error (written, but not confirmed on disk: " + Sys(ENOSPC) + ")");

    // A refusal holds a reason, the tag's type, its size in bytes and an offset. The words use
    // only those that explain the reason: the type for NotAscii, the size for Short and Inline.
    struct TRefusal {
        TDateTagRefusal Refusal;
        std::string Japanese, English;
    };
    // Type 7 has a name, while 99 has none and is shown as its number. The Short row is off by one
    // byte: a date text has 19 characters and needs a 20th byte for its closing zero.
    const TRefusal Refusals[] = {
        {{TDateRefusal::None, 0, 0, 0}, "", ""},
        {{TDateRefusal::NotAscii, 7, 20, 0},
         "文字列ではなくUNDEFINED型で記録されています",
         "stored as UNDEFINED, not as text"},
        {{TDateRefusal::NotAscii, 99, 20, 0},
         "文字列ではなく99型で記録されています",
         "stored as type 99, not as text"},
        {{TDateRefusal::Short, 2, 19, 0},
         "19バイトの文字列で記録されていて、20バイト必要です",
         "stored as 19 bytes of text, 20 needed"},
        {{TDateRefusal::Inline, 2, 4, 0},
         "ディレクトリ項目の中に4バイトの文字列で記録されています",
         "stored as 4 bytes of text inside its directory entry"},
        {{TDateRefusal::Outside, 2, 20, 0xFF00},
         "EXIFセグメントの外に記録されています",
         "stored outside the EXIF segment"},
    };
    for (const TRefusal& R : Refusals) {
        SCOPED_TRACE(R.English);
        EXPECT_EQ(RefusalWords(R.Refusal, LangJapanese), R.Japanese);
        EXPECT_EQ(RefusalWords(R.Refusal, LangEnglish), R.English);
    }

    // The error text is only a view, so what it refers to must outlive the row. Here it is a
    // string literal or empty.
    struct TSkip {
        TSkipReason Reason;
        std::string_view ErrorText;
        int Error;
        std::string Japanese, English;
    };
    const std::string_view Denied = "Permission denied";
    // CannotOpen has three forms. With an errno, Japanese uses its own phrase and English quotes
    // the platform's text. With a text but errno 0, both quote that text. With neither, the cause
    // given is a lack of memory. The reasons that end by naming the option to show photos without
    // thumbnails are those where that option would list the file.
    const TSkip Skips[] = {
        {TSkipReason::None, {}, 0, "", ""},
        {TSkipReason::CannotOpen, Denied, EACCES, "開けません（アクセスが許可されていません）",
         "cannot be opened (Permission denied)"},
        // Only the platform's words: the Japanese quote them too.
        {TSkipReason::CannotOpen, Denied, 0, "開けません（Permission denied）",
         "cannot be opened (Permission denied)"},
        {TSkipReason::CannotOpen,
         {},
         0,
         "開けません（読み込むメモリがありません）",
         "cannot be opened (no memory to read it)"},
        {TSkipReason::NotJpeg, {}, 0, "JPEGではありません", "not a JPEG"},
        {TSkipReason::NoExif, {}, 0, "EXIFセグメントがありません", "no EXIF segment"},
        {TSkipReason::ExifPast64,
         {},
         0,
         "EXIFセグメントが先頭の64バイトより後ろにあります（「サムネイルのない写真も表示」で一覧"
         "に載ります）",
         "EXIF segment past the first 64 bytes (listed with --all)"},
        {TSkipReason::ExifBehindApp1,
         {},
         0,
         "EXIFセグメントがほかのAPP1セグメントの後ろにあります（「サムネイルのない写真も表示」"
         "で一覧に載ります）",
         "EXIF segment behind another APP1 segment (listed with --all)"},
        {TSkipReason::NoThumbnail,
         {},
         0,
         "サムネイルがありません（「サムネイルのない写真も表示」で一覧に載ります）",
         "no thumbnail (listed with --all)"},
        {TSkipReason::ThumbUndecodable,
         {},
         0,
         "サムネイルを読み込めません（「サムネイルのない写真も表示」で一覧に載ります）",
         "thumbnail does not decode (listed with --all)"},
        {TSkipReason::Unreadable, {}, 0, "EXIFの情報を読み取れません", "EXIF data unreadable"},
    };
    for (const TSkip& S : Skips) {
        SCOPED_TRACE(S.English);
        // The language comes second in the call, before the error text and the errno, unlike their
        // order in the row.
        EXPECT_EQ(SkipReasonWords(S.Reason, LangJapanese, S.ErrorText, S.Error), S.Japanese);
        EXPECT_EQ(SkipReasonWords(S.Reason, LangEnglish, S.ErrorText, S.Error), S.English);
    }

    // A file or folder passed over during the search, given as its path, whether it is a folder,
    // and an errno.
    struct TSearch {
        TSearchSkip Skip;
        std::string Japanese, English;
    };
    // Errno 0 on a non-folder means that the entry isn't a regular file. With an errno, the folder
    // flag chooses between a folder that can't be read and a file that can't be opened. The path
    // isn't part of the words, so a caller that wants it shown has to add it.
    const TSearch Searches[] = {
        {{"/p/fifo.jpg", false, 0}, "通常のファイルではありません", "not a regular file"},
        {{"/p/locked", true, EACCES},
         "フォルダを読み込めません（アクセスが許可されていません）",
         "folder cannot be read (" + Sys(EACCES) + ")"},
        {{"/p/gone.jpg", false, ENOENT},
         "開けません（ファイルが見つかりません）",
         "cannot be opened (" + Sys(ENOENT) + ")"},
    };
    for (const TSearch& S : Searches) {
        SCOPED_TRACE(S.English);
        EXPECT_EQ(SearchSkipWords(S.Skip, LangJapanese), S.Japanese);
        EXPECT_EQ(SearchSkipWords(S.Skip, LangEnglish), S.English);
    }
}

// Covers the closing message of a write, an undo and a rollback, then the single sentences around
// a job: nothing to do, another writer at work, photos outside the list and a damaged journal.
TEST(DateWordsTest, AJobIsSummedUpWithItsCounts) {
    struct TSummary {
        // A pointer to the summary function lets one table serve all three kinds of job, so the
        // three must keep the same parameters: the count done, the count failed and the language.
        std::string (*Words)(std::size_t, std::size_t, int);
        std::size_t Done, Failed;
        std::string Japanese, English;
    };
    // The failed part appears only when its count isn't zero. When nothing succeeded, Japanese
    // says that all of the failed photos failed, while English says "no photo" and still gives the
    // count. A job with both counts at zero has words too. English needs the singular for a count
    // of 1.
    const TSummary Cases[] = {
        {WriteSummaryWords, 12, 0, "12枚の日付を変更しました", "12 photos changed"},
        {WriteSummaryWords, 12, 3, "12枚の日付を変更しました、3枚は書き込めませんでした",
         "12 photos changed, 3 refused"},
        {WriteSummaryWords, 1, 1, "1枚の日付を変更しました、1枚は書き込めませんでした",
         "1 photo changed, 1 refused"},
        {WriteSummaryWords, 0, 3, "3枚とも書き込めませんでした", "no photo changed, 3 refused"},
        {WriteSummaryWords, 0, 0, "日付を変更した写真はありません", "no photo changed"},
        {UndoSummaryWords, 12, 0, "12枚を元に戻しました", "12 photos restored"},
        {UndoSummaryWords, 12, 2, "12枚を元に戻しました、2枚は元に戻せませんでした",
         "12 photos restored, 2 not restored"},
        {UndoSummaryWords, 0, 2, "2枚とも元に戻せませんでした",
         "no photo restored, 2 not restored"},
        {UndoSummaryWords, 0, 0, "元に戻す写真はありません", "no photo restored"},
        {RollbackSummaryWords, 12, 0, "途中で終わった日付変更の12枚を元に戻しました",
         "12 photos of the batch cut short rolled back"},
        {RollbackSummaryWords, 1, 2,
         "途中で終わった日付変更の1枚を元に戻しました、2枚は元に戻せませんでした",
         "1 photo of the batch cut short rolled back, 2 not restored"},
        {RollbackSummaryWords, 0, 2, "途中で終わった日付変更の2枚とも元に戻せませんでした",
         "no photo of the batch cut short rolled back, 2 not restored"},
    };
    for (const TSummary& C : Cases) {
        SCOPED_TRACE(C.English);
        EXPECT_EQ(C.Words(C.Done, C.Failed, LangJapanese), C.Japanese);
        EXPECT_EQ(C.Words(C.Done, C.Failed, LangEnglish), C.English);
    }

    // The flag tells why there is nothing to do: true for a shift of zero, false when the chosen
    // photos already hold the dates.
    EXPECT_EQ(NothingToChangeWords(false, LangJapanese),
              "変更する日付がありません（選んだ写真はすでにこの日付です）");
    EXPECT_EQ(NothingToChangeWords(false, LangEnglish),
              "nothing to change: every photo already holds these dates");
    EXPECT_EQ(NothingToChangeWords(true, LangJapanese),
              "ずらす時間が 0 なので、変更する日付がありません");
    EXPECT_EQ(NothingToChangeWords(true, LangEnglish), "nothing to change: the shift is zero");

    EXPECT_EQ(BusyWords("datrelle-cli set, process 4242", LangJapanese),
              "ほかのプログラム（datrelle-cli set, process "
              "4242）が日付を書き込み中です。終わってからもう一度試してください。");
    EXPECT_EQ(BusyWords("datrelle-cli set, process 4242", LangEnglish),
              "another writer (datrelle-cli set, process 4242) is writing dates; nothing was "
              "written");
    // When the other writer isn't known, the brackets go away along with the name, so no empty
    // pair is left in the sentence.
    EXPECT_EQ(BusyWords("", LangJapanese),
              "ほかのプログラムが日付を書き込み中です。終わってからもう一度試してください。");
    EXPECT_EQ(BusyWords("", LangEnglish), "another writer is writing dates; nothing was written");

    EXPECT_EQ(OutsideListQuestionWords(3, LangJapanese),
              "元に戻す写真のうち3枚は一覧にありません。元に戻しますか?");
    EXPECT_EQ(OutsideListQuestionWords(3, LangEnglish),
              "3 of the photos to restore are not in the list. Restore them too?");
    // For a single photo three words change together: "are" to "is", "not in the list" stays, and
    // "them" becomes "it".
    EXPECT_EQ(OutsideListQuestionWords(1, LangEnglish),
              "1 of the photos to restore is not in the list. Restore it too?");

    // The Japanese text leaves out the batch's id, which the English one names. Both give the
    // number of photos that can't be restored.
    EXPECT_EQ(DamagedJournalWords("20261231-010000-000000", 2, LangJapanese),
              "取り消し用の記録が壊れていて、2枚を元に戻せません");
    EXPECT_EQ(DamagedJournalWords("20261231-010000-000000", 2, LangEnglish),
              "the journal of batch 20261231-010000-000000 is damaged: 2 photos cannot be "
              "restored");
    EXPECT_EQ(DamagedJournalWords("20261231-010000-000000", 1, LangEnglish),
              "the journal of batch 20261231-010000-000000 is damaged: 1 photo cannot be "
              "restored");
}

// Builds a batch with just enough for the wording: the paths and the count. Both are set because
// they are separate facts, and a batch may be listed with a count but without its photos.
TJournalBatch BatchOf(const std::vector<std::string>& Paths) {
    TJournalBatch B;
    for (const std::string& P : Paths) {
        TJournalPhoto Photo;
        Photo.Path = P;
        B.Photos.push_back(Photo);
    }
    B.PhotoCount = Paths.size();
    return B;
}

// The folder is found by whole path parts, whatever the order of the photos. For trip/a.jpg and
// trip/day2/b.jpg it is trip, both ways round. Absolute paths with nothing else in common give
// "/", while relative ones give an empty text, as does a batch without photos.
TEST(DateWordsTest, ABatchsFolderIsTheLongestOneHoldingEveryPhoto) {
    const std::pair<std::vector<std::string>, std::string> Cases[] = {
        {{"/home/u/Pictures/trip/a.jpg"}, "/home/u/Pictures/trip"},
        {{"/home/u/Pictures/trip/a.jpg", "/home/u/Pictures/trip/b.jpg"}, "/home/u/Pictures/trip"},
        {{"/home/u/Pictures/trip/a.jpg", "/home/u/Pictures/trip/day2/b.jpg"},
         "/home/u/Pictures/trip"},
        {{"/home/u/Pictures/trip/day2/b.jpg", "/home/u/Pictures/trip/a.jpg"},
         "/home/u/Pictures/trip"},
        // Whole folder names only: "trip" and "trip2" share "Pictures".
        {{"/home/u/Pictures/trip/a.jpg", "/home/u/Pictures/trip2/a.jpg"}, "/home/u/Pictures"},
        {{"/home/u/a.jpg", "/media/card/b.jpg"}, "/"},
        {{"/a.jpg"}, "/"},
        {{"trip/a.jpg", "trip/b.jpg"}, "trip"},
        {{"trip/a.jpg", "other/b.jpg"}, ""},
        {{"a.jpg"}, ""},
        {{}, ""},
    };
    for (const auto& [Paths, Folder] : Cases) {
        // The last row has no paths, and front() on an empty vector is undefined, so that row is
        // traced under a fixed name.
        SCOPED_TRACE(Paths.empty() ? std::string("none") : Paths.front());
        EXPECT_EQ(BatchFolder(BatchOf(Paths)), Folder);
    }
}

// Uses two batches throughout: one with its photos, whose command carries a count of its own, and
// one known only by its count. The same facts are then checked in the undo menu, the question at
// start-up and the hint on the command line.
TEST(DateWordsTest, ABatchIsNamedByItsTimeCommandCountAndFolder) {
    std::vector<std::string> Paths;
    // Puts photos 0 to 5 in trip and 6 to 11 in trip/day2, so the expected folder has to be worked
    // out and isn't simply that of each photo.
    for (int I = 0; I < 12; ++I)
        Paths.push_back("/home/u/Pictures/trip/" + std::string(I < 6 ? "" : "day2/") + "p" +
                        std::to_string(I) + ".jpg");
    TJournalBatch Window = BatchOf(Paths);
    Window.Id = "20261231-010000-000000";
    // Journal times are in nanoseconds. The cast makes the product 64 bits wide, where about
    // 1.8e18 still fits below the limit of about 9.2e18.
    Window.Time = std::int64_t(1798707600) * 1000000000;
    // The command ends in its own count. The words must drop it, or "12枚" would appear twice once
    // the batch's count is added.
    Window.Command = "ずらす +01:00:00（12枚）";
    // Taken from the function that writes journal times, so this test checks where the time stands
    // in the sentence and not how it is formatted.
    const std::string Time = JournalTimeText(Window.Time);

    // Listed without its photos: no folder.
    TJournalBatch Cli;
    Cli.Id = "20261230-000000-000001";
    Cli.Time = Window.Time - std::int64_t(86400) * 1000000000;
    Cli.Command = "shift --by +01:00:00 /home/u/p";
    // The photo list stays empty, so the words must take their number from this field and not from
    // the size of the list.
    Cli.PhotoCount = 1;
    const std::string CliTime = JournalTimeText(Cli.Time);

    // The count and the folder stand in one pair of brackets, full-width in Japanese. In the
    // English words the command stays as the journal holds it, even when it is Japanese.
    EXPECT_EQ(BatchWords(Window, LangJapanese),
              Time + " ずらす +01:00:00（12枚、/home/u/Pictures/trip）");
    EXPECT_EQ(BatchWords(Window, LangEnglish),
              Time + " ずらす +01:00:00 (12 photos, /home/u/Pictures/trip)");
    // Without the photos no folder can be worked out, and its separator goes too, leaving just the
    // count in the brackets.
    EXPECT_EQ(BatchWords(Cli, LangJapanese), CliTime + " shift --by +01:00:00 /home/u/p（1枚）");
    EXPECT_EQ(BatchWords(Cli, LangEnglish), CliTime + " shift --by +01:00:00 /home/u/p (1 photo)");
    EXPECT_EQ(UndoMenuWords(Window, LangJapanese),
              "元に戻す: " + Time + " ずらす +01:00:00（12枚、/home/u/Pictures/trip）");
    EXPECT_EQ(UndoMenuWords(Cli, LangEnglish),
              "Undo: " + CliTime + " shift --by +01:00:00 /home/u/p (1 photo)");

    // Only a count of its own at the command's end is left out.
    const std::pair<std::string, std::string> Commands[] = {
        {"日付を変更 2026:12:31 10:00:00（3枚）", "日付を変更 2026:12:31 10:00:00"},
        {"ずらす +01:00:00（枚）", "ずらす +01:00:00（枚）"},
        {"（12枚）", ""},
        {"set (12枚)", "set (12枚)"},
        {"ずらす（12枚）です", "ずらす（12枚）です"},
        {"shift +01:00:00 (12 photos)", "shift +01:00:00"},
        {"from file names (1 photo)", "from file names"},
        {"shift (photos)", "shift (photos)"},
        {"set (12 photos) again", "set (12 photos) again"},
    };
    // A count is removed only at the very end, in one of two exact forms with digits in it:
    // full-width brackets with 枚, or plain ones with photo or photos. "set (12枚)" mixes the two
    // and stays as it is.
    for (const auto& [Command, Named] : Commands) {
        TJournalBatch B = Cli;
        B.Command = Command;
        // The number comes from the batch and not from the command, so a command ending in "(12
        // photos)" is still shown with "(1 photo)". For the command that is nothing but a count
        // the name is empty, and the expected text then has two blanks after the time.
        EXPECT_EQ(BatchWords(B, LangEnglish), CliTime + " " + Named + " (1 photo)");
    }

    // One batch is passed as a pointer and a length, without copying it into a list. A single
    // batch is described within the sentence, with its facts separated by commas and no inner
    // brackets.
    EXPECT_EQ(CutShortQuestionWords({&Window, 1}, LangJapanese),
              "前回の日付変更（" + Time +
                  "、ずらす +01:00:00、12枚、/home/u/Pictures/trip）が途中で終わっています。"
                  "元に戻しますか?");
    EXPECT_EQ(CutShortQuestionWords({&Window, 1}, LangEnglish),
              "The last date change (" + Time +
                  ", ずらす +01:00:00, 12 photos, /home/u/Pictures/trip) was cut short. Roll it "
                  "back?");
    // With two batches the wording changes form: a heading with the number, one line for each
    // batch in the order given, and the question last, all separated by carriage returns. The
    // second batch has no folder and its line ends with the count.
    const std::vector<TJournalBatch> Both = {Window, Cli};
    EXPECT_EQ(CutShortQuestionWords(Both, LangJapanese),
              "途中で終わっている日付変更が2件あります。\r" + Time +
                  "、ずらす +01:00:00、12枚、/home/u/Pictures/trip\r" + CliTime +
                  "、shift --by +01:00:00 /home/u/p、1枚\r元に戻しますか?");
    EXPECT_EQ(CutShortQuestionWords(Both, LangEnglish),
              "2 date changes were cut short:\r" + Time +
                  ", ずらす +01:00:00, 12 photos, /home/u/Pictures/trip\r" + CliTime +
                  ", shift --by +01:00:00 /home/u/p, 1 photo\rRoll them back?");
    // No batch cut short gives an empty text, so there is no question to put.
    EXPECT_EQ(CutShortQuestionWords({}, LangJapanese), "");

    // The id appears twice, once to name the batch and once inside the undo command that the user
    // can type. The folder is left out here, although the same batch has one in the question.
    EXPECT_EQ(CutShortHintWords(Window, LangEnglish),
              "datrelle-cli: batch 20261231-010000-000000 (ずらす +01:00:00, 12 photos) of " +
                  Time +
                  " was cut short; 'datrelle-cli undo 20261231-010000-000000' rolls it back");
    // The Japanese hint follows the same facts in another order, with the time first. The command
    // to type stays as it is in both languages.
    EXPECT_EQ(CutShortHintWords(Cli, LangJapanese),
              "datrelle-cli: " + CliTime +
                  " のバッチ 20261230-000000-000001（shift --by +01:00:00 "
                  "/home/u/p、1枚）が途中で終わっています。「datrelle-cli undo "
                  "20261230-000000-000001」で元に戻せます");
}

} // namespace

// The same lack of a date is worded twice: briefly in brackets for the cell of the list, and as a
// full sentence for the failure, which adds that the photo was left alone.
TEST(DateWordsTest, ARowWithoutADateOfItsOwnIsWordedBySourceInBothLanguages) {
    TRowDateRead NoSidecar;
    NoSidecar.Sidecar.Status = TSidecarStatus::NoSidecar;
    TRowDateRead Malformed;
    Malformed.Sidecar.Status = TSidecarStatus::Malformed;
    // Only the last part of this path, a.jpg.json, is expected in the words, and only in the
    // failure text. The cell just says that the sidecar couldn't be used.
    Malformed.Sidecar.Path = "/p/a.jpg.json";
    struct TCase {
        // Points at one of the two reads above, which the rows share, so those must stay in scope
        // while the table is in use.
        const TRowDateRead* Read;
        // The source decides which facts count. For FileName the words speak of the name alone,
        // even though the read also says that there is no sidecar.
        TRowDateSource Source;
        int Language;
        const char* Cell;
        const char* Failure;
    } const Cases[] = {
        {&NoSidecar, TRowDateSource::FileName, LangJapanese, "（ファイル名に日付がありません）",
         "ファイル名に日付がありません。変更していません"},
        {&NoSidecar, TRowDateSource::FileName, LangEnglish, "(no date in the file name)",
         "the file name holds no date; left alone"},
        {&NoSidecar, TRowDateSource::Sidecar, LangJapanese, "（JSONファイルがありません）",
         "Takeoutの .json ファイルがありません。変更していません"},
        {&NoSidecar, TRowDateSource::Sidecar, LangEnglish, "(no Takeout sidecar)",
         "no Takeout sidecar (.json) beside it; left alone"},
        {&Malformed, TRowDateSource::Sidecar, LangJapanese, "（JSONファイルを読めません）",
         "a.jpg.json はJSONとして壊れています。変更していません"},
        {&Malformed, TRowDateSource::Sidecar, LangEnglish, "(its sidecar gives no date)",
         "its sidecar a.jpg.json is not well-formed JSON; left alone"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Failure);
        EXPECT_EQ(RowDateCellWords(*C.Read, C.Source, C.Language), C.Cell);
        EXPECT_EQ(RowDateFailureWords(*C.Read, C.Source, C.Language), C.Failure);
    }
    // In English both the noun and the verb follow the count: "1 photo falls" but "3 photos fall".
    EXPECT_EQ(ZoneNotesStatusWords(1, LangEnglish),
              "1 photo falls on a change of the clocks (see the tooltips of the new dates)");
    EXPECT_EQ(ZoneNotesStatusWords(3, LangEnglish),
              "3 photos fall on a change of the clocks (see the tooltips of the new dates)");
    EXPECT_EQ(ZoneNotesStatusWords(3, LangJapanese),
              "3枚の写真の時刻は時計の切り替わりにあたります（新しい作成日のヒントを参照）");
}
