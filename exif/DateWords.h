// The words a user reads about writing dates, in Japanese and English: one
// table for the window (which passes its own language, app/WindowLanguage.h)
// and for datrelle-cli (LangEnglish). The write batch, the journal and the date
// job give statuses and facts; every sentence made of them is made here.
//
// Language is a language number of exif/UnitMsg.h: LangJapanese gives the
// Japanese words, every other value the English ones. Texts that run over
// several lines break them with CR, as the window's messages do; none ends
// in a line break. The examples below give the Japanese first, then the
// English; one too long for its line goes on in the next, indented.
#pragma once

#include "exif/DatePlan.h"
#include "exif/Journal.h"
#include "exif/MyExif.h"
#include "exif/RowDates.h"
#include "exif/TakeoutSidecar.h"
#include "exif/WriteBatch.h"
#include "util/MyFileUty.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

// ---- Single facts ---------------------------------------------------------

// An errno. Japanese: the common ones in words, any other by its symbolic
// name; English: strerror. 0 stands for a transfer that ended early.
//   ErrnoWords(ENOENT, LangJapanese) "ファイルが見つかりません"
//   ErrnoWords(EXDEV, LangJapanese)  "システムエラー EXDEV"
//   ErrnoWords(0, LangJapanese)      "ファイルが途中で終わっています"
//   ErrnoWords(ENOENT, LangEnglish)  "No such file or directory"
//   ErrnoWords(0, LangEnglish)       "unexpected end of file"
std::string ErrnoWords(int Error, int Language);

// Written, but the sync to disk failed with errno Error.
//   "書き込みがディスク上で確認できませんでした（ディスクの読み書きに失敗しました）"
//   "I/O error (written, but not confirmed on disk: Input/output error)"
std::string SyncFailureWords(int Error, int Language);

// How a date tag the reader refused is stored; empty for TDateRefusal::None.
//   "文字列ではなくSHORT型で記録されています"      "stored as SHORT, not as text"
//   "19バイトの文字列で記録されていて、20バイト必要です"
//                                                  "stored as 19 bytes of text, 20 needed"
//   "ディレクトリ項目の中に4バイトの文字列で記録されています"
//                          "stored as 4 bytes of text inside its directory entry"
//   "EXIFセグメントの外に記録されています"         "stored outside the EXIF segment"
std::string RefusalWords(const TDateTagRefusal& Refusal, int Language);

// Why a ".jpg" file is not listed; empty for TSkipReason::None. ErrorText:
// the platform's words for a file that cannot be opened or read (English),
// Error its errno (the Japanese words are made from it when it is not 0).
// Neither: there was no memory to read it.
//   "JPEGではありません"                             "not a JPEG"
//   "サムネイルがありません（「サムネイルのない写真も表示」で一覧に載ります）"
//                                                    "no thumbnail (listed with --all)"
//   "開けません（ファイルが見つかりません）"         "cannot be opened (No such file or
//                                                     directory)"
std::string SkipReasonWords(TSkipReason Reason, int Language, std::string_view ErrorText = {},
                            int Error = 0);

// A member of a shot (exif/Shots.h) left alone because its date lies
// further from the date of the file it belongs to (Named, as the caller
// shows its path) than the change moves that file. Date and NamedDate are
// their reference dates.
//   "変更しません（日付 2019:01:01 10:00:00 が IMG_0001.CR2 の 2019:06:15 10:20:30
//    から変更の幅より離れています：別の撮影かもしれません）"
//   "left alone: its date 2019:01:01 10:00:00 lies further from IMG_0001.CR2's
//    2019:06:15 10:20:30 than the change moves that file (another shot?)"
std::string ShotMemberLeftWords(const std::string& Date, const std::string& Named,
                                const std::string& NamedDate, int Language);

// What a folder search could not look into.
//   "通常のファイルではありません"                 "not a regular file"
//   "フォルダを読み込めません（アクセスが許可されていません）"
//                                           "folder cannot be read (Permission denied)"
//   "開けません（アクセスが許可されていません）"   "cannot be opened (Permission denied)"
std::string SearchSkipWords(const TSearchSkip& Skip, int Language);

// ---- One file of a batch ------------------------------------------------

// Why a file was not written (wholly), from the status and facts of its
// result; empty for Written only. Asked: the set's date text (the English
// words of BadDate and of an OutOfRange of the text itself quote it).
// PartlyWritten, and NoDateField with refused tags, name each refused
// field (Japanese one a line, English joined by "; "); a file partly
// written whose sync then failed is worded as the sync failure alone (the
// caller names its refused fields first when it wants them). NotSameFile
// is worded as a write's: the file was replaced since it was read.
//   HardLinked (3 others) "ほかに3個の名前（ハードリンク）があり、書き込むとそれらも変わります"
//                         "has 3 other names (hard links); writing would change them too"
//   Changed  "フォルダを読み込んだ後にDateTimeOriginalが変更されました（位置 1234）。二重にずら
//             さないよう、書き込んでいません"
//            "DateTimeOriginal changed since it was read (at offset 1234); not shifted"
//   NotSameFile  "フォルダを読み込んだ後にファイルが置き換えられました"
//                "replaced since it was read (another file, a symbolic link, or its size
//                 changed); not written"
//   Unchanged    "すでにこの日付です"           "already holds these dates"
std::string WriteFailureWords(const TWriteResult& R, int Language, const std::string& Asked = {});

// Why a photo of an undo was not restored: as WriteFailureWords, but a
// field changed since the batch wrote it and a file that is no longer the
// one the batch wrote are worded for a restore.
//   Changed  "日付を変更した後にDateTimeOriginalが変更されました（位置 1234）。元に戻していま
//             せん"
//            "DateTimeOriginal changed since the batch wrote it (at offset 1234); not restored"
//   NotSameFile  "日付を変更したときのファイルではなくなっています（別のファイルか、サイズが変
//                 わりました）"
//                "no longer the file the batch wrote (another file, or its size changed); left
//                 alone"
std::string UndoFailureWords(const TWriteResult& R, int Language);

// What a change will do to the dates of one photo, from its plan, as the
// window's column "新しい作成日" shows it: the DateTimeOriginal it will
// hold; when the plan leaves that field out (absent, or refused) but writes
// another date, the new text of the first such (DateTime, else
// DateTimeDigitized) with the mark "※"; for a file whose dates are all
// copies, the date its row will show (TRowPlan::Shown); why in brackets
// when the whole file stays as it is, or when no date of it will change.
//   "2019:06:15 10:20:30"      "2019:06:15 10:20:30"
//   "2019:06:15 10:20:30※"    "2019:06:15 10:20:30*"
//   "（ずらせません）"         "(cannot be shifted)"
//   "（範囲外）"               "(out of range)"
//   "（書き換えません）"       "(not written)"
std::string PlanCellWords(const TRowPlan& Plan, int Language);
// What the mark says, for the column's tooltip.
//   "※ 作成日を書き換えない写真（作成日がないか、読み取れない形で記録されている）では、
//    書き換わる更新日（それもなければデジタル化日時）の新しい値です"
std::string PlanCellMarkWords(int Language);

// After "同じカメラの写真を選択": the camera key (empty: photos without one)
// and how many photos were selected.
//   ("Canon EOS 40D", 12) "Canon EOS 40Dの写真を12枚選択しました"
//                         "12 photos of Canon EOS 40D selected"
//   ("", 3)               "カメラの記録がない写真を3枚選択しました"
//                         "3 photos without a camera selected"
//   ("Canon EOS 40D", 1)  ...                  "1 photo of Canon EOS 40D selected"
std::string SameCameraWords(const std::string& Camera, std::size_t Photos, int Language);

// ---- A whole job ----------------------------------------------------------

// The status area after a write: photos written (whole or partly) and
// photos not written.
//   (12, 0) "12枚の日付を変更しました"                         "12 photos changed"
//   (12, 3) "12枚の日付を変更しました、3枚は書き込めませんでした" "12 photos changed, 3 refused"
//   (0, 3)  "3枚とも書き込めませんでした"                      "no photo changed, 3 refused"
//   (1, 0)  "1枚の日付を変更しました"                          "1 photo changed"
std::string WriteSummaryWords(std::size_t Changed, std::size_t Refused, int Language);

// After an undo: photos restored and photos not restored.
//   (12, 0) "12枚を元に戻しました"                             "12 photos restored"
//   (12, 2) "12枚を元に戻しました、2枚は元に戻せませんでした" "12 photos restored, 2 not
//                                                               restored"
std::string UndoSummaryWords(std::size_t Restored, std::size_t Failed, int Language);

// After the rollback of a batch a crash cut short.
//   (12, 0) "途中で終わった日付変更の12枚を元に戻しました"
//           "12 photos of the batch cut short rolled back"
//   (12, 2) "... 元に戻しました、2枚は元に戻せませんでした"    "..., 2 not restored"
std::string RollbackSummaryWords(std::size_t Restored, std::size_t Failed, int Language);

// No selected photo would change. ZeroShift: the change is a shift by zero.
//   false  "変更する日付がありません（選んだ写真はすでにこの日付です）"
//          "nothing to change: every photo already holds these dates"
//   true   "ずらす時間が 0 なので、変更する日付がありません"
//          "nothing to change: the shift is zero"
std::string NothingToChangeWords(bool ZeroShift, int Language);

// Another writer holds the journal's lock (TJobResult::Holder; may be
// empty): nothing was written.
//   "ほかのプログラム（datrelle-cli set, process 4242）が日付を書き込み中です。終わってからも
//    う一度試してください。"
//   "another writer (datrelle-cli set, process 4242) is writing dates; nothing was written"
std::string BusyWords(const std::string& Holder, int Language);

// ---- Journal batches -------------------------------------------------------

// The longest folder that holds every photo of Batch ("/home/u/Pictures/trip"
// for ".../trip/a.jpg" and ".../trip/day2/b.jpg"; "/" when they share no
// more); empty when the photos were not loaded or a path names no folder.
std::string BatchFolder(const TJournalBatch& Batch);

// A batch by its time, command, photo count and, when its photos are
// loaded, folder. A command that ends in its own count ("（12枚）" or
// " (12 photos)", as the window journals it in Japanese or in English) is
// named without it: the count is the batch's.
//   "2026-12-31 10:00:00 ずらす +01:00:00（12枚、/home/u/Pictures/trip）"
//   "2026-12-31 10:00:00 shift --by +01:00:00 (12 photos, /home/u/Pictures/trip)"
std::string BatchWords(const TJournalBatch& Batch, int Language);

// The undo menu item for Batch.
//   "元に戻す: 2026-12-31 10:00:00 ずらす +01:00:00（12枚、/home/u/Pictures/trip）"
//   "Undo: 2026-12-31 10:00:00 shift --by +01:00:00 (12 photos, /home/u/Pictures/trip)"
std::string UndoMenuWords(const TJournalBatch& Batch, int Language);

// The start-up question about the batches a crash cut short (newest
// first, as BatchesCutShort gives them); empty for none.
//   one  "前回の日付変更（2026-12-31 10:00:00、ずらす +01:00:00、12枚、/home/u/Pictures/trip）
//         が途中で終わっています。元に戻しますか?"
//        "The last date change (2026-12-31 10:00:00, shift --by +01:00:00, 12 photos,
//         /home/u/Pictures/trip) was cut short. Roll it back?"
//   two  "途中で終わっている日付変更が2件あります。\r2026-12-31 10:00:00、ずらす …\r
//         2026-12-30 09:00:00、…\r元に戻しますか?"
//        "2 date changes were cut short:\r2026-12-31 10:00:00, shift …\r2026-12-30 …\rRoll them
//         back?"
std::string CutShortQuestionWords(std::span<const TJournalBatch> Batches, int Language);

// datrelle-cli's hint at the start of a command about one batch cut short.
//   "datrelle-cli: batch 20261231-010000-000000 (shift --by +01:00:00, 12 photos) of
//    2026-12-31 10:00:00 was cut short; 'datrelle-cli undo 20261231-010000-000000' rolls it
//    back"
//   "datrelle-cli: 2026-12-31 10:00:00 のバッチ 20261231-010000-000000（shift --by +01:00:00、
//    12枚）が途中で終わっています。「datrelle-cli undo 20261231-010000-000000」で元に戻せます"
std::string CutShortHintWords(const TJournalBatch& Batch, int Language);

// Before an undo that restores photos the window's list does not show.
//   (3) "元に戻す写真のうち3枚は一覧にありません。元に戻しますか?"
//       "3 of the photos to restore are not in the list. Restore them too?"
std::string OutsideListQuestionWords(std::size_t Outside, int Language);

// Photos of a batch whose records cannot be trusted (TUndoPhoto::Damaged).
//   (2) "取り消し用の記録が壊れていて、2枚を元に戻せません"
//       "the journal of batch 20261231-010000-000000 is damaged: 2 photos cannot be restored"
std::string DamagedJournalWords(const std::string& BatchId, std::size_t Photos, int Language);

// A batch's journal damaged after its first Read photo records
// (TJournalBatch::Damaged): what it wrote after them cannot be known.
//   (3) "取り消し用の記録が3枚目の後で壊れていて、それより後の写真は元に戻せません"
//       "the journal of batch 20261231-010000-000000 is damaged after its 3rd photo: the
//        photos it wrote after that cannot be restored"
std::string DamagedAfterWords(const std::string& BatchId, std::size_t Read, int Language);

// ---- Zones by name, dates from names and sidecars ----------------------------

// What the zone rule decided for a local time of a photo (TRowPlan::Notes).
//   Ambiguous "2019:10:27 02:30:00 は Europe/Berlin で2回あります（+02:00 と +01:00）。早い方の
//              +02:00 としました"
//             "2019:10:27 02:30:00 comes twice in Europe/Berlin (+02:00, then +01:00): the
//              earlier, +02:00, taken"
//   Skipped   "2019:03:31 02:30:00 は Europe/Berlin にはありません（時計が +01:00 から +02:00 に
//              進められました）。+01:00 としました"
//             "2019:03:31 02:30:00 does not exist in Europe/Berlin (the clocks went from +01:00
//              to +02:00): +01:00 taken"
//   Rounded   "1880:01:01 12:00:00 の Europe/Berlin は +00:53:28 でした。+00:53 と書きます"
//             "Europe/Berlin was +00:53:28 at 1880:01:01 12:00:00: written as +00:53"
std::string ZoneNoteWords(const TZoneNoteOf& Note, int Language);

// A photo whose shown date moves to another day (a dry run's note).
//   "日付が変わります（2019:06:15 → 2019:06:16）"
//   "moves to another day (2019:06:15 -> 2019:06:16)"
std::string DayChangeWords(const std::string& Old, const std::string& New, int Language);
// The mark after a date that moves to another day, as the window's column
// "新しい作成日" shows it.
//   "（日付が変わります）"   " (another day)"
std::string DayChangeMarkWords(int Language);

// A photo whose file name tells no date (set --from-name).
//   "ファイル名に日付がありません。変更していません"
//   "the file name holds no date; left alone"
std::string NoNameDateWords(int Language);
// The window's column "新しい作成日" for such a photo.
//   "（ファイル名に日付がありません）"   "(no date in the file name)"
std::string NoNameDateCellWords(int Language);

// Why a photo's Takeout sidecar gave no date (set --from-json); Sidecar is
// the photo's result of ReadTakeoutSidecar (its path named where read).
//   NoSidecar  "Takeoutの .json ファイルがありません。変更していません"
//              "no Takeout sidecar (.json) beside it; left alone"
//   Malformed  "a.jpg.json はJSONとして壊れています。変更していません"
//              "its sidecar a.jpg.json is not well-formed JSON; left alone"
std::string SidecarFailureWords(const TSidecarDate& Sidecar, int Language);
// The window's column "新しい作成日" for a photo whose sidecar gave none.
//   NoSidecar  "（JSONファイルがありません）"   "(no Takeout sidecar)"
//   the others "（JSONファイルを読めません）"   "(its sidecar gives no date)"
std::string SidecarCellWords(const TSidecarDate& Sidecar, int Language);

// A row of a per-row set that brought no date of its own (Read from
// ReadRowDate with Source): NoNameDateWords or SidecarFailureWords, and for
// the column NoNameDateCellWords or SidecarCellWords.
std::string RowDateFailureWords(const TRowDateRead& Read, TRowDateSource Source, int Language);
std::string RowDateCellWords(const TRowDateRead& Read, TRowDateSource Source, int Language);

// The window's status line when the photos of the selection hold local
// times the zone rule had to decide (an hour of a change: ZoneNoteWords,
// shown in the tooltips of "新しい作成日").
//   "2枚の写真の時刻は時計の切り替わりにあたります（新しい作成日のヒントを参照）"
//   "2 photos fall on a change of the clocks (see the tooltips of the new dates)"
std::string ZoneNotesStatusWords(std::size_t Photos, int Language);
