// The words about writing dates, in Japanese and English (see DateWords.h).
// Each function words its facts for both languages side by side, so a text
// changed in one is seen next to the other.
#include "exif/DateWords.h"

#include "exif/DateField.h"
#include "exif/PhotoDates.h"
#include "exif/UnitMsg.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// A language value other than LangJapanese gets the English words, so the functions here need no
// failure path for an unknown language.
bool Japanese(int Language) {
    return Language == LangJapanese;
}

std::string Num(std::size_t N) {
    return std::to_string(N);
}

// "12 photos", "1 photo".
std::string PhotoWords(std::size_t N) {
    // Zero takes the plural: 0 gives "0 photos", 1 gives "1 photo". CommandWords looks for both of
    // these endings, so a new wording here needs a new entry in its table.
    return Num(N) + (N == 1 ? " photo" : " photos");
}

// As a std::string rather than whatever FieldName returns, a field's name can start a chain of +
// with literals.
std::string Field(TFieldKind Kind) {
    return FieldName(Kind);
}

// One line per refused field: "DateTimeOriginalは書き換えていません（...）",
// or joined by "; ": "DateTimeOriginal not written (...)".
std::string RefusedWords(const std::vector<TWriteResult::TRefused>& Refused, int Language) {
    const bool Ja = Japanese(Language);
    std::string Text;
    for (const TWriteResult::TRefused& F : Refused) {
        // The separator goes in front of each entry but the first, so the text neither begins nor
        // ends with one, and an empty list gives an empty text. '\r' is the line break in these
        // words.
        if (!Text.empty())
            Text += Ja ? "\r" : "; ";
        const std::string Why = RefusalWords(F.Refusal, Language);
        Text += Ja ? Field(F.Field) + "は書き換えていません（" + Why + "）"
                   : Field(F.Field) + " not written (" + Why + ")";
    }
    return Text;
}

// The batch's command without a count of its own at its end ("ずらす
// +01:00:00（12枚）" as the Japanese window journals it, "shift +01:00:00
// (12 photos)" as the English one does): the count is named from the
// batch.
std::string CommandWords(const std::string& Command) {
    // The text on either side of the digits. Sizes and comparisons are in bytes, so a Japanese
    // bracket is matched as its whole byte sequence and never cut in the middle.
    struct TCount {
        std::string_view Open, Close;
    };
    // At most one entry can match, since a text that ends in " photos)" does not end in " photo)";
    // their order therefore does not matter.
    static constexpr TCount Counts[] = {{"（", "枚）"}, {" (", " photos)"}, {" (", " photo)"}};
    for (const TCount& C : Counts) {
        // There must be room for Open, at least one digit and Close. This length test has to come
        // first: for a command shorter than Close the subtraction would wrap round, and compare
        // would throw for a position past the end.
        if (Command.size() < C.Open.size() + C.Close.size() + 1 ||
            Command.compare(Command.size() - C.Close.size(), C.Close.size(), C.Close) != 0)
            continue;
        // "shift +01:00:00 (12 photos)" has 27 bytes and Close takes 8, so End is 19. The loop
        // walks back over "12" to Start 17, Open is found at 15, and the first 15 bytes, "shift
        // +01:00:00", are returned.
        const std::size_t End = Command.size() - C.Close.size();
        std::size_t Start = End;
        while (Start > 0 && Command[Start - 1] >= '0' && Command[Start - 1] <= '9')
            --Start;
        // Without digits the bracket is no count and belongs to the command. The test of Start
        // against Open's length keeps the subtraction after it from wrapping below zero.
        if (Start == End || Start < C.Open.size() ||
            Command.compare(Start - C.Open.size(), C.Open.size(), C.Open) != 0)
            continue;
        return Command.substr(0, Start - C.Open.size());
    }
    // A command with no count at its end is shown as it stands.
    return Command;
}

// "12枚、/home/u/Pictures/trip" or "12 photos, /home/u/Pictures/trip": the
// count and, where known, the folder.
std::string CountAndFolder(const TJournalBatch& Batch, int Language) {
    const bool Ja = Japanese(Language);
    // The count is PhotoCount, while the folder is worked out from the paths in Photos. A batch
    // with an empty Photos list, or with photos that share no folder, still states its count and
    // just leaves out the folder.
    std::string Text = Ja ? Num(Batch.PhotoCount) + "枚" : PhotoWords(Batch.PhotoCount);
    const std::string Folder = BatchFolder(Batch);
    if (!Folder.empty())
        Text += (Ja ? "、" : ", ") + Folder;
    return Text;
}

// "2026-12-31 10:00:00、ずらす +01:00:00、12枚、/home/u/Pictures/trip": a
// batch as one item of a list.
std::string BatchItem(const TJournalBatch& Batch, int Language) {
    // The command goes through CommandWords first; otherwise its own count would stand next to the
    // one from CountAndFolder and the item would name the photos twice.
    const std::string Sep = Japanese(Language) ? "、" : ", ";
    return JournalTimeText(Batch.Time) + Sep + CommandWords(Batch.Command) + Sep +
           CountAndFolder(Batch, Language);
}

} // namespace

// English takes the system's text, copied into a std::string at once because strerror may reuse
// its buffer. Japanese has its own table for the common errors. Zero is not an error of the system
// in either language: it stands for a transfer that ended early, so callers for which zero means
// something else must test it before they call.
std::string ErrnoWords(int Error, int Language) {
    if (!Japanese(Language))
        return Error == 0 ? std::string("unexpected end of file")
                          : std::string(std::strerror(Error));
    switch (Error) {
    case 0:
        // A transfer that ended early, without an error of the system.
        return "ファイルが途中で終わっています";
    case ENOENT:
        return "ファイルが見つかりません";
    case EACCES:
    case EPERM:
        return "アクセスが許可されていません";
    case EROFS:
        return "読み取り専用のファイルシステムです";
    case ENOSPC:
        return "ディスクの空きがありません";
    case EDQUOT:
        return "ディスクの使用量が上限に達しています";
    case EIO:
        return "ディスクの読み書きに失敗しました";
    case EISDIR:
        return "フォルダです";
    case ENOTDIR:
        return "パスの途中がフォルダではありません";
    case ENAMETOOLONG:
        return "パスが長すぎます";
    case ELOOP:
        return "シンボリックリンクが循環しています";
    // On Linux EAGAIN has the same value as EWOULDBLOCK, so it is covered here, and a case of its
    // own would not compile.
    case EBUSY:
    case ETXTBSY:
    case EWOULDBLOCK:
        return "使用中です";
    case EMFILE:
    case ENFILE:
        return "開いているファイルが多すぎます";
    case ENOMEM:
        return "メモリが足りません";
    case ESTALE:
        return "ネットワーク上のファイルが無効になりました";
    case ENXIO:
    case ENODEV:
        return "装置が見つかりません";
    default:
        break;
    }
    // Anything rarer keeps its symbolic name, which can be looked up.
    const char* Name = Error > 0 ? strerrorname_np(Error) : nullptr;
    // strerrorname_np returns null for a number it does not know, and is not asked about negative
    // ones; both then show the plain number. ECONNRESET gives "システムエラー ECONNRESET".
    return std::string("システムエラー ") + (Name != nullptr ? Name : std::to_string(Error));
}

// Kept apart from the other I/O failures because the bytes have been written: the words must not
// claim that the file is as it was before. WriteFailureWords comes here for an IoError with
// Unconfirmed set.
std::string SyncFailureWords(int Error, int Language) {
    return Japanese(Language)
               ? "書き込みがディスク上で確認できませんでした（" + ErrnoWords(Error, Language) + "）"
               : "I/O error (written, but not confirmed on disk: " + ErrnoWords(Error, Language) +
                     ")";
}

// Gives a fragment without a closing full stop, because RefusedWords puts it in brackets after the
// field's name. A refusal of None gives an empty text.
std::string RefusalWords(const TDateTagRefusal& Refusal, int Language) {
    const bool Ja = Japanese(Language);
    // There is no default, so that a compiler's switch warning can point here when a TDateRefusal
    // value is added without words; the return after the switch takes what is left.
    switch (Refusal.Why) {
    case TDateRefusal::None:
        break;
    case TDateRefusal::NotAscii: {
        // Name is null for a type that has no name, and the number then stands in its place: such
        // a type 99 reads "stored as 99" in the sense of "stored as type 99, not as text".
        const char* Name = TiffTypeName(Refusal.Typ);
        if (Ja)
            return std::string("文字列ではなく") +
                   (Name != nullptr ? Name : std::to_string(Refusal.Typ)) + "型で記録されています";
        return std::string("stored as ") +
               (Name != nullptr ? Name : "type " + std::to_string(Refusal.Typ)) + ", not as text";
    }
    case TDateRefusal::Short:
        return Ja ? std::to_string(Refusal.Count) + "バイトの文字列で記録されていて、" +
                        std::to_string(DateFieldLen) + "バイト必要です"
                  : "stored as " + std::to_string(Refusal.Count) + " bytes of text, " +
                        std::to_string(DateFieldLen) + " needed";
    // TIFF keeps a value of four bytes or fewer in the directory entry itself, which is too little
    // for a date text, so there is no place outside the entry that could be rewritten.
    case TDateRefusal::Inline:
        return Ja ? "ディレクトリ項目の中に" + std::to_string(Refusal.Count) +
                        "バイトの文字列で記録されています"
                  : "stored as " + std::to_string(Refusal.Count) +
                        " bytes of text inside its directory entry";
    case TDateRefusal::Outside:
        return Ja ? "EXIFセグメントの外に記録されています" : "stored outside the EXIF segment";
    }
    return {};
}

// ErrorText and Error matter for CannotOpen alone; the other reasons ignore them. None gives an
// empty text.
std::string SkipReasonWords(TSkipReason Reason, int Language, std::string_view ErrorText,
                            int Error) {
    const bool Ja = Japanese(Language);
    // What the window's menu item and the CLI's option that list such files
    // are called.
    const std::string ListedAll =
        Ja ? "（「サムネイルのない写真も表示」で一覧に載ります）" : " (listed with --all)";
    switch (Reason) {
    case TSkipReason::None:
        break;
    case TSkipReason::CannotOpen: {
        // Japanese prefers its own words for the errno and falls back on ErrorText only when Error
        // is 0. English takes ErrorText and never looks at Error, so an English caller has to pass
        // the text. With neither, the cause stated is a lack of memory.
        std::string Why;
        if (Ja && Error != 0)
            Why = ErrnoWords(Error, Language);
        else if (!ErrorText.empty())
            Why = ErrorText;
        else
            Why = Ja ? "読み込むメモリがありません" : "no memory to read it";
        return Ja ? "開けません（" + Why + "）" : "cannot be opened (" + Why + ")";
    }
    case TSkipReason::NotJpeg:
        return Ja ? "JPEGではありません" : "not a JPEG";
    case TSkipReason::NotQuickTime:
        return Ja ? "MP4/MOVの箱の構造がありません" : "no MP4/QuickTime box structure";
    case TSkipReason::NotRaw:
        return Ja ? "RAW/TIFFのヘッダーがありません" : "no RAW or TIFF header";
    case TSkipReason::NoRawDates:
        return Ja ? "書き換えられる日付がありません" : "no date that can be rewritten in place";
    case TSkipReason::NotSidecar:
        return Ja ? "XMPパケットだけのファイルではありません" : "not a file of one XMP packet";
    case TSkipReason::NoSidecarDates:
        return Ja ? "書き換えられる日付のプロパティがありません"
                  : "no date property that can be rewritten in place";
    case TSkipReason::NoVideoDates:
        return Ja ? "書き換えられる日付（moovボックス）がありません"
                  : "no moov box with dates that can be rewritten";
    case TSkipReason::NotImageFormat:
        return Ja ? "HEIF/PNG/WebPの構造がありません" : "no HEIF, PNG or WebP structure";
    case TSkipReason::NoImageDates:
        return Ja ? "その場で書き換えられる日付（EXIFまたはXMP）がありません"
                  : "no EXIF or XMP date that can be rewritten in place";
    case TSkipReason::NoExif:
        return Ja ? "EXIFセグメントがありません" : "no EXIF segment";
    case TSkipReason::ExifPast64:
        // The brackets round the choice are needed: + binds tighter than ?:, so without them
        // ListedAll would be added to the English text only. The same holds for the three cases
        // below that end in ListedAll.
        return (Ja ? "EXIFセグメントが先頭の64バイトより後ろにあります"
                   : "EXIF segment past the first 64 bytes") +
               ListedAll;
    case TSkipReason::ExifBehindApp1:
        return (Ja ? "EXIFセグメントがほかのAPP1セグメントの後ろにあります"
                   : "EXIF segment behind another APP1 segment") +
               ListedAll;
    case TSkipReason::NoThumbnail:
        return (Ja ? "サムネイルがありません" : "no thumbnail") + ListedAll;
    case TSkipReason::ThumbUndecodable:
        return (Ja ? "サムネイルを読み込めません" : "thumbnail does not decode") + ListedAll;
    case TSkipReason::Unreadable:
        return Ja ? "EXIFの情報を読み取れません" : "EXIF data unreadable";
    }
    return {};
}

// Only words a decision already made: the dates are put in as given and not compared here. Date
// belongs to the file left alone, Named and NamedDate to the file it was measured against.
std::string ShotMemberLeftWords(const std::string& Date, const std::string& Named,
                                const std::string& NamedDate, int Language) {
    if (Japanese(Language))
        return "変更しません（日付 " + Date + " が " + Named + " の " + NamedDate +
               " から変更の幅より離れています：別の撮影かもしれません）";
    return "left alone: its date " + Date + " lies further from " + Named + "'s " + NamedDate +
           " than the change moves that file (another shot?)";
}

std::string SearchSkipWords(const TSearchSkip& Skip, int Language) {
    const bool Ja = Japanese(Language);
    // Zero has to be handled before the errno is put into words, since ErrnoWords would call it a
    // file that ended early. Here it means that the system reported no error and the entry is
    // simply not a regular file.
    if (Skip.Error == 0)
        return Ja ? "通常のファイルではありません" : "not a regular file";
    const std::string Why = Ja ? ErrnoWords(Skip.Error, Language) : std::strerror(Skip.Error);
    if (Ja)
        return (Skip.Folder ? "フォルダを読み込めません（" : "開けません（") + Why + "）";
    return (Skip.Folder ? "folder cannot be read (" : "cannot be opened (") + Why + ")";
}

// Gives the reason one file was not written, or not wholly written; Written gives an empty text.
// Asked, the date the user gave, appears only in the English words for BadDate and for an
// OutOfRange without a field. Several statuses depend on further members of R (Refused, Error,
// RollbackFailed, Unconfirmed), and there the order of the tests decides which words come out.
std::string WriteFailureWords(const TWriteResult& R, int Language, const std::string& Asked) {
    const bool Ja = Japanese(Language);
    const std::string Offset = std::to_string(R.Offset);
    switch (R.Status) {
    case TWriteStatus::Written:
        break;
    case TWriteStatus::PartlyWritten:
        // The refused fields are named; a result without them says so much.
        if (R.Refused.empty())
            return Ja ? "一部の日付は書き換えていません" : "some date fields not written";
        return RefusedWords(R.Refused, Language);
    // OtherNames counts the names besides this one. 1 gives "has 1 other name (a hard link);
    // writing would change it too", 3 gives "has 3 other names (hard links); writing would change
    // them too".
    case TWriteStatus::HardLinked:
        return Ja ? "ほかに" + std::to_string(R.OtherNames) +
                        "個の名前（ハードリンク）があり、書き込むとそれらも変わります"
                  : "has " + std::to_string(R.OtherNames) +
                        (R.OtherNames == 1 ? " other name (a hard link)"
                                           : " other names (hard links)") +
                        "; writing would change " + (R.OtherNames == 1 ? "it" : "them") + " too";
    case TWriteStatus::NotExifJpeg:
        return Ja ? "サムネイル付きのEXIF JPEGではありません" : "not an EXIF JPEG with a thumbnail";
    case TWriteStatus::NoDateField:
        // A file with refused fields does have dates, only in a form that cannot be written, so
        // their reasons are given in place of the claim that there is none.
        if (!R.Refused.empty())
            return RefusedWords(R.Refused, Language);
        return Ja ? "日付の項目がありません" : "has no date field to write";
    case TWriteStatus::CannotOpen:
        return Ja ? "書き込み用に開けません（" + ErrnoWords(R.Error, Language) + "）"
                  : "cannot be opened for writing (" + ErrnoWords(R.Error, Language) + ")";
    case TWriteStatus::Locked:
        return Ja ? "ほかのプログラムが使用中です" : "locked by another program";
    case TWriteStatus::ReadOnly:
        // EROFS is told apart because the cause is then the mount and not the file: changing the
        // file's permissions would not help.
        if (R.Error == EROFS)
            return Ja ? "読み取り専用のファイルシステムにあります"
                      : "read-only (the file system is mounted read-only)";
        return Ja ? "読み取り専用のファイルです" : "read-only";
    case TWriteStatus::FieldCheck:
        if (Ja)
            return "フォルダを読み込んだ後にファイルが変更されました（" + Field(R.Field) +
                   "の位置 " + Offset +
                   (IsZoneKind(R.Field) ? " にタイムゾーンがありません）"
                                        : " に日付がありません）");
        // Date and time-zone fields go through the same status, so the kind picks the noun. The
        // std::string round the choice is needed because two plain literals cannot be joined with
        // +.
        return std::string(IsZoneKind(R.Field) ? "a time-zone field" : "a date field") +
               " failed the check (" + Field(R.Field) + " at offset " + Offset + ")";
    case TWriteStatus::BadDate:
        return Ja ? "書き込む日時が「YYYY:MM:DD HH:MM:SS」の形ではありません"
                  : "not a date and time in the form YYYY:MM:DD HH:MM:SS: \"" + Asked + "\"";
    case TWriteStatus::NotADate:
        return Ja ? Field(R.Field) + "に、ずらせる日付がありません（位置 " + Offset +
                        "）。ファイルは元のままです"
                  : Field(R.Field) + " holds no date to shift (at offset " + Offset + ")";
    // Three causes share this status, told apart by Field: a video's box time, which has a
    // narrower range of its own, then a set's computed date (None), then a shifted field. The box
    // limit is the largest four-byte count: 4294967295 seconds are 49710 days and 06:28:15, which
    // from 1904:01:01 leads to 2040:02:06 06:28:15.
    case TWriteStatus::OutOfRange:
        // A video's box time of version 0: four bytes of seconds from 1904.
        if (EncodingOf(R.Field) == TFieldEncoding::QtCount && FieldInfoOf(R.Field) != nullptr)
            return Ja ? Field(R.Field) +
                            "（バージョン0の箱）は 1904:01:01 00:00:00 〜 2040:02:06 06:28:15 "
                            "の日時しか持てません。ファイルは元のままです"
                      : Field(R.Field) +
                            " (a box of version 0) holds no time after 2040:02:06 06:28:15 or "
                            "before 1904:01:01 00:00:00; the file keeps its dates";
        // None means the date was worked out from the one asked for and the file's step, so there
        // is no field to name. Otherwise the date came from shifting the named field.
        if (Ja)
            return (R.Field == TFieldKind::None ? std::string("書き込む日付")
                                                : "ずらした" + Field(R.Field)) +
                   "が 0001:01:01 00:00:00 〜 9999:12:31 23:59:59 の範囲を超えます";
        return (R.Field == TFieldKind::None ? "the date for this file (" + Asked + " and its steps)"
                                            : "the shifted " + Field(R.Field)) +
               " would lie outside 0001:01:01 00:00:00 .. 9999:12:31 23:59:59";
    // The field did not hold the bytes the plan expected of it, so someone else has written it
    // since the scan, and the planned value no longer follows from what is there. UndoFailureWords
    // words this status differently, since an undo compares with what the batch wrote.
    case TWriteStatus::Changed:
        return Ja ? "フォルダを読み込んだ後に" + Field(R.Field) + "が変更されました（位置 " +
                        Offset + "）。二重にずらさないよう、書き込んでいません"
                  : Field(R.Field) + " changed since it was read (at offset " + Offset +
                        "); not shifted";
    case TWriteStatus::CannotSetTimes:
        // Tested first because the ordinary words below say that the file was not written, which
        // is false once fields were written and could not be put back.
        if (R.RollbackFailed)
            return Ja ? "ファイルの日時を設定できず（" + ErrnoWords(R.Error, Language) +
                            "）、書き込んだ日付を元に戻せませんでした。一覧の日付がいまの内容です"
                      : "the file's times cannot be set as --mtime asks (" +
                            ErrnoWords(R.Error, Language) +
                            "), and the fields already written could not be put back: the file "
                            "holds the dates its line shows";
        return Ja ? "ファイルの日時を設定できません（" + ErrnoWords(R.Error, Language) +
                        "）。ファイルは元のままです"
                  : "the file's times cannot be set as --mtime asks (" +
                        ErrnoWords(R.Error, Language) + "); not written";
    case TWriteStatus::NotSameFile:
        return Ja ? "フォルダを読み込んだ後にファイルが置き換えられました（別のファイルか、シンボ"
                    "リックリンクか、サイズが変わりました）。書き込んでいません"
                  : "replaced since it was read (another file, a symbolic link, or its size "
                    "changed); not written";
    case TWriteStatus::JournalFailed:
        return Ja ? "取り消し用の記録を書き込めません（" + ErrnoWords(R.Error, Language) +
                        "）。ファイルは元のままです"
                  : "the undo journal cannot be written (" + ErrnoWords(R.Error, Language) +
                        "); not written";
    case TWriteStatus::IoError:
        // The order of these tests matters. An unconfirmed write is on the file already, so the
        // words for a failed write would be wrong for it. The missing work buffer has neither
        // field nor errno and must be caught before ErrnoWords turns the 0 into an early end of
        // file. RollbackFailed comes before the last text, whose Japanese form says the file is
        // unchanged.
        if (R.Unconfirmed)
            return SyncFailureWords(R.Error, Language);
        // Neither a field nor an errno: there was no work buffer.
        if (R.Field == TFieldKind::None && R.Error == 0)
            return Ja ? "作業用のメモリがありません" : "I/O error (no work buffer)";
        if (R.RollbackFailed)
            return Ja ? "書き込みに失敗し（" + ErrnoWords(R.Error, Language) +
                            "）、書き込んだ日付を元に戻せませんでした。一覧の日付がいまの内容です"
                      : "I/O error (" + ErrnoWords(R.Error, Language) +
                            "); the fields already written could not be put back: the file holds "
                            "the dates its line shows";
        return Ja ? "書き込みに失敗しました（" + ErrnoWords(R.Error, Language) +
                        "）。ファイルは元のままです"
                  : "I/O error (" + ErrnoWords(R.Error, Language) + ")";
    case TWriteStatus::Unchanged:
        return Ja ? "すでにこの日付です" : "already holds these dates";
    }
    return {};
}

// Replaces only the statuses whose usual words speak of the scan or of a shift; here the
// comparison is with what the batch wrote. The rest falls through to WriteFailureWords, without an
// Asked date because none was typed for an undo.
std::string UndoFailureWords(const TWriteResult& R, int Language) {
    const bool Ja = Japanese(Language);
    switch (R.Status) {
    case TWriteStatus::Changed:
        return Ja ? "日付を変更した後に" + Field(R.Field) + "が変更されました（位置 " +
                        std::to_string(R.Offset) + "）。元に戻していません"
                  : Field(R.Field) + " changed since the batch wrote it (at offset " +
                        std::to_string(R.Offset) + "); not restored";
    case TWriteStatus::NotSameFile:
        return Ja ? "日付を変更したときのファイルではなくなっています（別のファイルか、サイズが変わ"
                    "りました）"
                  : "no longer the file the batch wrote (another file, or its size changed); "
                    "left alone";
    case TWriteStatus::Unchanged:
        return Ja ? "すでに元の日付です" : "holds its old dates already";
    default:
        return WriteFailureWords(R, Language);
    }
}

// Two counts give four cases: 12 and 0 read "12 photos changed", 12 and 3 add ", 3 refused", 0 and
// 3 read "no photo changed, 3 refused", and 0 and 0 only "no photo changed". In Japanese 0 and 3
// is a sentence of its own, saying that all 3 could not be written.
std::string WriteSummaryWords(std::size_t Changed, std::size_t Refused, int Language) {
    if (Japanese(Language)) {
        if (Changed == 0)
            return Refused == 0 ? "日付を変更した写真はありません"
                                : Num(Refused) + "枚とも書き込めませんでした";
        return Num(Changed) + "枚の日付を変更しました" +
               (Refused == 0 ? "" : "、" + Num(Refused) + "枚は書き込めませんでした");
    }
    return (Changed == 0 ? std::string("no photo changed") : PhotoWords(Changed) + " changed") +
           (Refused == 0 ? "" : ", " + Num(Refused) + " refused");
}

// The same four cases as in WriteSummaryWords: 5 and 2 read "5 photos restored, 2 not restored".
std::string UndoSummaryWords(std::size_t Restored, std::size_t Failed, int Language) {
    if (Japanese(Language)) {
        if (Restored == 0)
            return Failed == 0 ? "元に戻す写真はありません"
                               : Num(Failed) + "枚とも元に戻せませんでした";
        return Num(Restored) + "枚を元に戻しました" +
               (Failed == 0 ? "" : "、" + Num(Failed) + "枚は元に戻せませんでした");
    }
    return (Restored == 0 ? std::string("no photo restored") : PhotoWords(Restored) + " restored") +
           (Failed == 0 ? "" : ", " + Num(Failed) + " not restored");
}

// Like UndoSummaryWords, but each text names the batch cut short, so that the result is not taken
// for an undo the user picked from finished batches.
std::string RollbackSummaryWords(std::size_t Restored, std::size_t Failed, int Language) {
    if (Japanese(Language)) {
        if (Restored == 0)
            return Failed == 0
                       ? "途中で終わった日付変更に、元に戻す写真はありません"
                       : "途中で終わった日付変更の" + Num(Failed) + "枚とも元に戻せませんでした";
        return "途中で終わった日付変更の" + Num(Restored) + "枚を元に戻しました" +
               (Failed == 0 ? "" : "、" + Num(Failed) + "枚は元に戻せませんでした");
    }
    return (Restored == 0 ? std::string("no photo of the batch cut short rolled back")
                          : PhotoWords(Restored) + " of the batch cut short rolled back") +
           (Failed == 0 ? "" : ", " + Num(Failed) + " not restored");
}

// A zero shift is explained by the change itself, whatever the photos hold; ChangeMovesDates gives
// false for it. Otherwise the reason lies in the photos, which hold the new dates already.
std::string NothingToChangeWords(bool ZeroShift, int Language) {
    if (Japanese(Language))
        return ZeroShift ? "ずらす時間が 0 なので、変更する日付がありません"
                         : "変更する日付がありません（選んだ写真はすでにこの日付です）";
    return ZeroShift ? "nothing to change: the shift is zero"
                     : "nothing to change: every photo already holds these dates";
}

// Holder may be empty when the other writer is not known; the brackets are then left out with it.
std::string BusyWords(const std::string& Holder, int Language) {
    if (Japanese(Language))
        return "ほかのプログラム" + (Holder.empty() ? std::string() : "（" + Holder + "）") +
               "が日付を書き込み中です。終わってからもう一度試してください。";
    return "another writer" + (Holder.empty() ? std::string() : " (" + Holder + ")") +
           " is writing dates; nothing was written";
}

// The deepest folder that holds every photo of the batch, without a closing slash except for the
// root "/". Empty when the batch lists no photo, when a path has no slash, or when the paths share
// no whole folder; callers then leave the folder out.
std::string BatchFolder(const TJournalBatch& Batch) {
    std::string Common;
    bool First = true;
    for (const TJournalPhoto& Photo : Batch.Photos) {
        const std::size_t Slash = Photo.Path.rfind('/');
        if (Slash == std::string::npos)
            return {};
        // The photo's folder, with its closing slash.
        const std::string_view Folder(Photo.Path.data(), Slash + 1);
        if (First) {
            // The first photo's folder is the starting value. Later photos can only shorten
            // Common, so the order of the photos does not change the result.
            Common = Folder;
            First = false;
            continue;
        }
        // The common part, cut back to the last whole folder name.
        std::size_t N = 0;
        // Compares byte by byte, so N may end inside a name: "/p/trip1/" and "/p/trip2/" agree for
        // 7 bytes, "/p/trip". The last slash within those is at 2, so Common becomes "/p/" and the
        // result "/p".
        while (N < Common.size() && N < Folder.size() && Common[N] == Folder[N])
            ++N;
        // An absolute and a relative path end here. Going on would also let N - 1 wrap round, and
        // rfind would then search the whole of Common.
        if (N == 0)
            return {};
        // The search begins at the last byte that agrees, so a slash there counts: for two photos
        // in "/p/trip/" N is 8, the slash is found at 7, and Common keeps its full length.
        const std::size_t Last = Common.rfind('/', N - 1);
        // Relative paths can share letters but no folder: "ab/" and "ac/" agree for one byte, with
        // no slash in it.
        if (Last == std::string::npos)
            return {};
        Common.resize(Last + 1);
    }
    // Without its closing slash, but for the root.
    if (Common.size() > 1)
        Common.pop_back();
    return Common;
}

// The form for a batch that stands alone, as in the undo menu: "2026-12-31 10:00:00 shift
// +01:00:00 (12 photos, /home/u/Pictures/trip)". BatchItem joins the same facts with commas
// instead, because it is put inside brackets or a list.
std::string BatchWords(const TJournalBatch& Batch, int Language) {
    const std::string Count = CountAndFolder(Batch, Language);
    return JournalTimeText(Batch.Time) + " " + CommandWords(Batch.Command) +
           (Japanese(Language) ? "（" + Count + "）" : " (" + Count + ")");
}

std::string UndoMenuWords(const TJournalBatch& Batch, int Language) {
    return (Japanese(Language) ? "元に戻す: " : "Undo: ") + BatchWords(Batch, Language);
}

// One batch is named inside the question itself; several are listed one to a line between a count
// and the question. No batch gives an empty text, so there is nothing to ask.
std::string CutShortQuestionWords(std::span<const TJournalBatch> Batches, int Language) {
    const bool Ja = Japanese(Language);
    if (Batches.empty())
        return {};
    if (Batches.size() == 1)
        return Ja ? "前回の日付変更（" + BatchItem(Batches[0], Language) +
                        "）が途中で終わっています。元に戻しますか?"
                  : "The last date change (" + BatchItem(Batches[0], Language) +
                        ") was cut short. Roll it back?";
    std::string Text = Ja ? "途中で終わっている日付変更が" + Num(Batches.size()) + "件あります。"
                          : Num(Batches.size()) + " date changes were cut short:";
    for (const TJournalBatch& B : Batches) {
        Text += '\r';
        Text += BatchItem(B, Language);
    }
    return Text + (Ja ? "\r元に戻しますか?" : "\rRoll them back?");
}

// Id is printed as the argument of the undo command the user is to type, so it has to appear
// exactly as the batch carries it. The folder is left out here.
std::string CutShortHintWords(const TJournalBatch& Batch, int Language) {
    const std::string Time = JournalTimeText(Batch.Time);
    const std::string Command = CommandWords(Batch.Command);
    if (Japanese(Language))
        return "datrelle-cli: " + Time + " のバッチ " + Batch.Id + "（" + Command + "、" +
               Num(Batch.PhotoCount) + "枚）が途中で終わっています。「datrelle-cli undo " +
               Batch.Id + "」で元に戻せます";
    return "datrelle-cli: batch " + Batch.Id + " (" + Command + ", " +
           PhotoWords(Batch.PhotoCount) + ") of " + Time + " was cut short; 'datrelle-cli undo " +
           Batch.Id + "' rolls it back";
}

// Outside counts only the photos missing from the list, not all those to restore; the verb and the
// pronoun follow it.
std::string OutsideListQuestionWords(std::size_t Outside, int Language) {
    if (Japanese(Language))
        return "元に戻す写真のうち" + Num(Outside) + "枚は一覧にありません。元に戻しますか?";
    return (Outside == 1 ? std::string("1 of the photos to restore is")
                         : Num(Outside) + " of the photos to restore are") +
           " not in the list. Restore " + (Outside == 1 ? "it" : "them") + " too?";
}

std::string DamagedJournalWords(const std::string& BatchId, std::size_t Photos, int Language) {
    if (Japanese(Language))
        return "取り消し用の記録が壊れていて、" + Num(Photos) + "枚を元に戻せません";
    return "the journal of batch " + BatchId + " is damaged: " + PhotoWords(Photos) +
           " cannot be restored";
}

// For damage where only the number of photos read before it is known. DamagedJournalWords is the
// one to use when the number of lost photos can be given. The batch's id appears in the English
// text only, in both.
std::string DamagedAfterWords(const std::string& BatchId, std::size_t Read, int Language) {
    if (Japanese(Language))
        return "取り消し用の記録が" + Num(Read) +
               "枚目の後で壊れていて、それより後の写真は元に戻せません";
    // English ordinals go by the last digit, except that 11 to 13 take "th" in every hundred. 21
    // gives "21st" and 101 "101st", but 111 has the last two digits 11 and gives "111th".
    const std::size_t Last = Read % 100;
    const char* Suffix = (Last >= 11 && Last <= 13) ? "th"
                         : Read % 10 == 1           ? "st"
                         : Read % 10 == 2           ? "nd"
                         : Read % 10 == 3           ? "rd"
                                                    : "th";
    return "the journal of batch " + BatchId + " is damaged after its " + Num(Read) + Suffix +
           " photo: the photos it wrote after that cannot be restored";
}

// The text of one cell in the column of new dates. A plan that leaves the file alone shows its
// reason; otherwise the first date found is shown, in the order DateTimeOriginal, DateTime,
// DateTimeDigitized, Shown. A field that holds its new value already counts too, because NewText
// also answers for those.
std::string PlanCellWords(const TRowPlan& Plan, int Language) {
    const bool Ja = Language == LangJapanese;
    if (!Plan.Ok()) {
        // The change leaves the whole file as it is.
        switch (Plan.Result.Status) {
        case TWriteStatus::NotADate:
            return Ja ? "（ずらせません）" : "(cannot be shifted)";
        case TWriteStatus::OutOfRange:
            return Ja ? "（範囲外）" : "(out of range)";
        default:
            return Ja ? "（書き換えません）" : "(not written)";
        }
    }
    if (const std::string* Text = Plan.NewText(TFieldKind::DateTimeOriginal))
        return *Text;
    // DateTimeOriginal stays (absent or refused): the date that does change,
    // named, so that the column never shows a date as the wrong field's.
    for (const TFieldKind Kind : {TFieldKind::DateTime, TFieldKind::DateTimeDigitized})
        if (const std::string* Text = Plan.NewText(Kind))
            return *Text + (Ja ? "※" : "*");
    // A file of copies alone: the date its row shows, as they will hold it.
    if (!Plan.Shown.empty())
        return Plan.Shown;
    // The change is possible for this file, yet no date field has a new text and there is no Shown
    // date either.
    return Ja ? "（書き換えません）" : "(not written)";
}

// The legend for the mark PlanCellWords adds. The sign and the order in which the other two dates
// are tried must stay the same in both places.
std::string PlanCellMarkWords(int Language) {
    return Language == LangJapanese
               ? "※ "
                 "作成日を書き換えない写真（作成日がないか、読み取れない形で記録されている）では、"
                 "書き換わる更新日（それもなければデジタル化日時）の新しい値です"
               : "* for a photo whose DateTimeOriginal is not written (absent, or stored in a "
                 "form that cannot be read), the new value of the DateTime that is written "
                 "(DateTimeDigitized when it has none either)";
}

// An empty Camera stands for photos that record none, which form a group of their own: "3 photos
// without a camera selected".
std::string SameCameraWords(const std::string& Camera, std::size_t Photos, int Language) {
    const std::string N = std::to_string(Photos);
    if (Language == LangJapanese)
        return (Camera.empty() ? std::string("カメラの記録がない写真") : Camera + "の写真") + "を" +
               N + "枚選択しました";
    return N + (Photos == 1 ? " photo " : " photos ") +
           (Camera.empty() ? std::string("without a camera") : "of " + Camera) + " selected";
}

namespace {

// An exact offset: "+02:00", "+00:53:28".
std::string ExactOffset(std::int32_t Seconds) {
    const char Sign = Seconds < 0 ? '-' : '+';
    // Widened to 64 bits before the sign is turned, since the most negative 32-bit value has no
    // positive counterpart of its own width.
    const std::int64_t M = Seconds < 0 ? -std::int64_t(Seconds) : std::int64_t(Seconds);
    char Text[16];
    // Seconds are shown only when there are any: 7200 gives "+02:00", while 3208 is 53 minutes and
    // 28 seconds and gives "+00:53:28".
    if (M % 60 != 0)
        std::snprintf(Text, sizeof Text, "%c%02d:%02d:%02d", Sign, int(M / 3600), int(M / 60 % 60),
                      int(M % 60));
    else
        std::snprintf(Text, sizeof Text, "%c%02d:%02d", Sign, int(M / 3600), int(M / 60 % 60));
    return Text;
}

// A path without a slash is returned whole; one that ends in a slash gives an empty name.
std::string BaseName(const std::string& Path) {
    const std::size_t Slash = Path.rfind('/');
    return Slash == std::string::npos ? Path : Path.substr(Slash + 1);
}

} // namespace

// At.Seconds is the offset taken in every case, but At.Other changes its meaning with the note:
// the later of two offsets when the local time comes twice, the offset after the clocks went
// forward when it does not exist. Rounded does not use it.
std::string ZoneNoteWords(const TZoneNoteOf& Note, int Language) {
    const bool Ja = Japanese(Language);
    const std::string Taken = ExactOffset(Note.At.Seconds), Other = ExactOffset(Note.At.Other);
    switch (Note.At.Note) {
    case TZoneNote::Ambiguous:
        return Ja ? Note.Local + " は " + Note.Zone + " で2回あります（" + Taken + " と " + Other +
                        "）。早い方の " + Taken + " としました"
                  : Note.Local + " comes twice in " + Note.Zone + " (" + Taken + ", then " + Other +
                        "): the earlier, " + Taken + ", taken";
    case TZoneNote::Skipped:
        return Ja ? Note.Local + " は " + Note.Zone + " にはありません（時計が " + Taken +
                        " から " + Other + " に進められました）。" + Taken + " としました"
                  : Note.Local + " does not exist in " + Note.Zone + " (the clocks went from " +
                        Taken + " to " + Other + "): " + Taken + " taken";
    // A zone field has room for hours and minutes only. An offset such as +00:53:28 therefore
    // cannot be stored, and both the exact value and At.Text, the one written, are named.
    case TZoneNote::Rounded:
        return Ja ? Note.Local + " の " + Note.Zone + " は " + Taken + " でした。" + Note.At.Text +
                        " と書きます"
                  : Note.Zone + " was " + Taken + " at " + Note.Local + ": written as " +
                        Note.At.Text;
    case TZoneNote::None:
        break;
    }
    return {};
}

// Takes the first ten characters, "YYYY:MM:DD", of each text; a shorter text is used as far as it
// goes. Whether the days differ is not checked here, that is what MovesToAnotherDay tells.
// "2026:12:31 23:30:00" moved by one hour gives "2026:12:31 -> 2027:01:01".
std::string DayChangeWords(const std::string& Old, const std::string& New, int Language) {
    const std::string From = Old.substr(0, 10), To = New.substr(0, 10);
    return Japanese(Language) ? "日付が変わります（" + From + " → " + To + "）"
                              : "moves to another day (" + From + " -> " + To + ")";
}

std::string DayChangeMarkWords(int Language) {
    return Japanese(Language) ? "（日付が変わります）" : " (another day)";
}

std::string NoNameDateWords(int Language) {
    return Japanese(Language) ? "ファイル名に日付がありません。変更していません"
                              : "the file name holds no date; left alone";
}

std::string NoNameDateCellWords(int Language) {
    return Japanese(Language) ? "（ファイル名に日付がありません）" : "(no date in the file name)";
}

// Short words for a table cell: only a missing sidecar is told apart, and all other statuses share
// one text, even Found, so this is for failed reads only. SidecarFailureWords gives the full
// reason.
std::string SidecarCellWords(const TSidecarDate& Sidecar, int Language) {
    const bool Ja = Japanese(Language);
    if (Sidecar.Status == TSidecarStatus::NoSidecar)
        return Ja ? "（JSONファイルがありません）" : "(no Takeout sidecar)";
    return Ja ? "（JSONファイルを読めません）" : "(its sidecar gives no date)";
}

// Any source other than FileName is worded as a sidecar, so a further source would need a branch
// here and in RowDateCellWords, which makes the same choice for the cell.
std::string RowDateFailureWords(const TRowDateRead& Read, TRowDateSource Source, int Language) {
    return Source == TRowDateSource::FileName ? NoNameDateWords(Language)
                                              : SidecarFailureWords(Read.Sidecar, Language);
}

std::string RowDateCellWords(const TRowDateRead& Read, TRowDateSource Source, int Language) {
    return Source == TRowDateSource::FileName ? NoNameDateCellWords(Language)
                                              : SidecarCellWords(Read.Sidecar, Language);
}

// Photos counts photos and not notes, as one plan can carry several notes.
std::string ZoneNotesStatusWords(std::size_t Photos, int Language) {
    const std::string N = std::to_string(Photos);
    return Japanese(Language)
               ? N + "枚の写真の時刻は時計の切り替わりにあたります（新しい作成日のヒントを参照）"
               : N + (Photos == 1 ? " photo falls" : " photos fall") +
                     " on a change of the clocks (see the tooltips of the new dates)";
}

// The full reason why a sidecar gave no date; Found gives an empty text. The file is named without
// its folder, and not at all when there is none. The limits of 1 MiB and of the years 0001 to 9999
// are only words here, so they have to be changed along with the reader's own.
std::string SidecarFailureWords(const TSidecarDate& Sidecar, int Language) {
    const bool Ja = Japanese(Language);
    const std::string Name = BaseName(Sidecar.Path);
    const std::string Left = Ja ? "。変更していません" : "; left alone";
    switch (Sidecar.Status) {
    case TSidecarStatus::Found:
        return {};
    case TSidecarStatus::NoSidecar:
        return Ja ? "Takeoutの .json ファイルがありません" + Left
                  : "no Takeout sidecar (.json) beside it" + Left;
    case TSidecarStatus::Unreadable:
        return Ja ? Name + " を読み込めません（" + ErrnoWords(Sidecar.Error, Language) + "）" + Left
                  : "its sidecar " + Name + " cannot be read (" +
                        ErrnoWords(Sidecar.Error, Language) + ")" + Left;
    case TSidecarStatus::TooLarge:
        return Ja ? Name + " は1MiBより大きく、読み込みません" + Left
                  : "its sidecar " + Name + " is larger than 1 MiB" + Left;
    case TSidecarStatus::Malformed:
        return Ja ? Name + " はJSONとして壊れています" + Left
                  : "its sidecar " + Name + " is not well-formed JSON" + Left;
    case TSidecarStatus::NoTakenTime:
        return Ja ? Name + " に photoTakenTime.timestamp がありません" + Left
                  : "its sidecar " + Name + " has no photoTakenTime.timestamp" + Left;
    case TSidecarStatus::BadTimestamp:
        return Ja ? Name +
                        " の photoTakenTime.timestamp は0001年から9999年までの時刻ではありません" +
                        Left
                  : "its sidecar " + Name +
                        " has a photoTakenTime.timestamp that is no time of the years 0001-9999" +
                        Left;
    }
    return {};
}
