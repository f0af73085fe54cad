// Step 3's "時間帯", "ファイル名から" and "JSONから", driven with clicks
// and keys: the change each makes, the column "新しい作成日" per row (with
// the mark of a photo taken to another day, a row whose name or sidecar
// holds no date, and in its tooltip the hour of a change of the clocks), the
// files as written, and the designed way unchanged when the user comes back
// to it.
#include "app/DateStep.h"
#include "tests/app/qt/MainWindowFixture.h"
#include "tests/support/QuickTimeBuilder.h"
#include "tests/support/RawBuilder.h"
#include "tests/support/qt/StepControls.h"
#include "util/TimeZones.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

namespace {

// Stands behind the new date in the cell when that date falls on another day than the photo's
// present one. Cells are compared whole, so a mark that is missing or not wanted fails a test just
// as a wrong date does.
const QString Mark = QStringLiteral("（日付が変わります）");

// Step 3 as the window holds it.
const TDateStep& StepOf(const TForm1& F) {
    return *FindControl<TDateStep>(F, "DateStep");
}

// The text is the new date, with Mark behind it where the day changes, or a reason in brackets
// where the row has no new date.
QString NewCell(const TForm1& F, int Row) {
    return CellText(F, Row, TFileListModel::ColNewOriginal);
}

// An EXIF date takes 19 characters, 10 for the day, a space and 8 for the time. Ofs counts from
// the start of the file, and 19 bytes must follow it within Bytes, as the range is not checked
// here.
std::string DateAt(const std::vector<std::uint8_t>& Bytes, std::int64_t Ofs) {
    return std::string(Bytes.begin() + Ofs, Bytes.begin() + Ofs + 19);
}

// Finds where the builder placed Tag and reads the six characters of an offset such as "+09:00". A
// tag that was never placed gives an empty string, which equals no offset, so the comparison
// fails.
std::string ZoneAt(const std::vector<std::uint8_t>& Bytes, const ExifJpegLayout& L,
                   std::uint16_t Tag) {
    for (const ExifJpegLayout::Placed& P : L.Tags)
        if (P.Tag == Tag)
            return std::string(Bytes.begin() + P.ValueOfs, Bytes.begin() + P.ValueOfs + 6);
    return {};
}

} // namespace

TEST_F(MainWindowTest, TheZoneBoxesListTheSystemZoneFirstAndEveryZoneOfTheDatabase) {
    TForm1& F = MakeForm();
    TStepControls S(F);
    EXPECT_FALSE(S.ZoneBox->isVisible());
    QTest::mouseClick(S.RbZones, Qt::LeftButton);
    EXPECT_TRUE(S.ZoneBox->isVisible());
    EXPECT_FALSE(S.ShiftBox->isVisible());
    EXPECT_FALSE(S.TimeBox->isVisible());
    EXPECT_FALSE(S.Panel1->isEnabled());
    const std::vector<std::string> Names = ZoneNames();
    for (QComboBox* Box : {S.CbFromZone, S.CbToZone}) {
        EXPECT_EQ(Box->itemText(0).toStdString(), SystemZoneName());
        // The system zone comes first without being repeated: if the database has it, the box
        // holds as many entries as the database, otherwise one more. The binary search needs
        // ZoneNames() to be sorted.
        EXPECT_EQ(std::size_t(Box->count()),
                  Names.size() +
                      (std::binary_search(Names.begin(), Names.end(), SystemZoneName()) ? 0 : 1));
        // findText gives -1 for a missing text and index 0 is the system zone, so at least 1 means
        // that the name is in the list behind it.
        EXPECT_GE(Box->findText(QStringLiteral("Australia/Lord_Howe")), 1);
    }
    // Back to the designed way: every control where it was.
    S.ChooseSetDate();
    QCoreApplication::processEvents();
    EXPECT_FALSE(S.ZoneBox->isVisible());
    EXPECT_TRUE(S.TimeBox->isVisible());
    EXPECT_TRUE(S.Panel1->isEnabled());
    EXPECT_EQ(StepOf(F).Change().Kind, TDateChange::TKind::Set);
}

// Previews a change of zones, writes it and then previews two more on the rows as written. The
// later expectations start from the Berlin times in the files, so the order of the steps matters.
TEST_F(MainWindowTest, ARezoneFromTheWindowMovesEachPhotoByItsOwnDatesOffsets) {
    // Taken in Tokyo with a camera set to Tokyo's time, one photo in the
    // summer and one in the winter; the third just after midnight.
    ExifJpegBuilder B;
    // The three offset tags state Tokyo's offset, so the write has old offsets to replace as well
    // as dates.
    for (const std::uint16_t Tag : {0x9010, 0x9011, 0x9012})
        B.Tags.push_back(ExifTag::Ascii(ExifDir::Exif, Tag, "+09:00"));
    const std::string Dates[3] = {"2019:06:15 10:20:30", "2019:01:15 10:20:30",
                                  "2019:06:15 08:00:00"};
    std::vector<TPhoto> P;
    // The number in each name follows the order of Dates, and the checks below take row 0 to be
    // z0.jpg and so on.
    for (int I = 0; I < 3; ++I) {
        ExifJpegBuilder One = B;
        One.DateTimeOriginal = One.DateTime = One.DateTimeDigitized = Dates[I];
        TPhoto Photo;
        Photo.Path = Photos + "/z" + std::to_string(I) + ".jpg";
        // The layout records where each value lies in the file as built. The same offsets are used
        // again after the write, so the dates and zones must stay in their places.
        ASSERT_TRUE(One.WriteFile(Photo.Path, &Photo.Layout));
        P.push_back(Photo);
    }
    TForm1& F = MakeForm();
    F.ScanFolder(Photos);
    ASSERT_EQ(RowCount(F), 3);
    TStepControls S(F);
    S.ChooseZones(QStringLiteral("Asia/Tokyo"), QStringLiteral("Europe/Berlin"));
    EXPECT_EQ(S.Label3->text(), QStringLiteral("Asia/Tokyo → Europe/Berlin"));
    const TDateChange C = StepOf(F).Change();
    ASSERT_EQ(C.Kind, TDateChange::TKind::Rezone);
    EXPECT_EQ(C.FromZone.Text, "Asia/Tokyo");
    EXPECT_EQ(C.ToZone.Text, "Europe/Berlin");

    for (int R = 0; R < 3; ++R)
        SelectRow(F, R);
    // Tokyo is at +09:00 all year, Berlin at +02:00 in June and +01:00 in January. So 10:20:30
    // moves back seven hours to 03:20:30 in the summer photo but eight hours to 02:20:30 in the
    // winter one. One fixed shift for the whole selection would get one of them wrong.
    EXPECT_EQ(NewCell(F, 0), QStringLiteral("2019:06:15 03:20:30"));
    EXPECT_EQ(NewCell(F, 1), QStringLiteral("2019:01:15 02:20:30"));
    // 08:00:00 less seven hours is 01:00:00 on the same day, so no mark is expected.
    EXPECT_EQ(NewCell(F, 2), QStringLiteral("2019:06:15 01:00:00"));
    SaveScreenshot("main_window_zones.png");
    ASSERT_TRUE(F.BtOk->isEnabled());
    QTest::mouseClick(F.BtOk, Qt::LeftButton);
    EXPECT_TRUE(Messages.empty());
    // The date and the offset that each file must hold, by photo. The offset is Berlin's on the
    // photo's own date, not on the day the test runs.
    const std::string Want[3][2] = {{"2019:06:15 03:20:30", "+02:00"},
                                    {"2019:01:15 02:20:30", "+01:00"},
                                    {"2019:06:15 01:00:00", "+02:00"}};
    for (int I = 0; I < 3; ++I) {
        const std::vector<std::uint8_t> Bytes = ReadBytes(P[I].Path);
        EXPECT_EQ(DateAt(Bytes, P[I].Layout.DateTimeOriginalOfs), Want[I][0]) << I;
        EXPECT_EQ(DateAt(Bytes, P[I].Layout.DateTimeOfs), Want[I][0]) << I;
        for (const std::uint16_t Tag : {0x9010, 0x9011, 0x9012})
            EXPECT_EQ(ZoneAt(Bytes, P[I].Layout, Tag), Want[I][1]) << I;
    }

    // The other way round takes a photo over midnight: the column says so.
    S.ChooseZones(QStringLiteral("Europe/Berlin"), QStringLiteral("Asia/Tokyo"));
    for (int R = 0; R < 3; ++R)
        SelectRow(F, R);
    // The rows now hold Berlin times: 03:20:30 at +02:00 is 01:20:30 UTC, which is 10:20:30 in
    // Tokyo, the time the photo began with. This change is previewed but not written.
    EXPECT_EQ(NewCell(F, 0), QStringLiteral("2019:06:15 10:20:30"));
    EXPECT_EQ(NewCell(F, 2), QStringLiteral("2019:06:15 08:00:00"));
    // From the window's rows as they read now.
    S.ChooseZones(QStringLiteral("Asia/Tokyo"), QStringLiteral("America/New_York"));
    // The files still say 03:20:30 with the offset +02:00, yet the zone chosen in the box counts:
    // read as Tokyo time it is 18:20:30 UTC on the 14th, and 14:20:30 in New York at -04:00. In
    // winter 02:20:30 becomes 17:20:30 UTC and, at -05:00, 12:20:30.
    EXPECT_EQ(NewCell(F, 0), QStringLiteral("2019:06:14 14:20:30") + Mark);
    EXPECT_EQ(NewCell(F, 1), QStringLiteral("2019:01:14 12:20:30") + Mark);
}

// Three names cover the cases: a day with a time, a day alone and no date. All three rows are
// selected for one write, so a row without a date must not hold up the others.
TEST_F(MainWindowTest, DatesFromTheFileNamesFillTheColumnPerRowAndAreWritten) {
    const TPhoto Named = AddPhoto("IMG_20190615_102030.jpg", 0);
    const TPhoto DayOnly = AddPhoto("IMG-20190601-WA0003.jpg", 1);
    const TPhoto None = AddPhoto("DSC_0001.jpg", 2);
    TForm1& F = MakeForm();
    F.ScanFolder(Photos);
    ASSERT_EQ(RowCount(F), 3);
    // The rows are looked up by name, so the test does not depend on how these names sort. A name
    // that is not found leaves -1, which the assertions below stop before it is used as a row.
    int RNamed = -1, RDay = -1, RNone = -1;
    for (int R = 0; R < 3; ++R) {
        const QString Name = CellText(F, R, TFileListModel::ColFile);
        if (Name.endsWith(QStringLiteral("IMG_20190615_102030.jpg")))
            RNamed = R;
        else if (Name.endsWith(QStringLiteral("IMG-20190601-WA0003.jpg")))
            RDay = R;
        else
            RNone = R;
    }
    ASSERT_GE(RNamed, 0);
    ASSERT_GE(RDay, 0);
    ASSERT_GE(RNone, 0);

    TStepControls S(F);
    S.ChooseFromName();
    // Each row has a date of its own, so the change is SetEach and the panel for entering one
    // common date is disabled.
    EXPECT_EQ(StepOf(F).Change().Kind, TDateChange::TKind::SetEach);
    EXPECT_EQ(S.Label3->text(), QStringLiteral("ファイル名の日時"));
    EXPECT_FALSE(S.Panel1->isEnabled());
    for (int R = 0; R < 3; ++R)
        SelectRow(F, R);
    // The whole date from a name with a time; a date alone keeps the
    // photo's time; a name without a date is named.
    EXPECT_EQ(NewCell(F, RNamed), QStringLiteral("2019:06:15 10:20:30") + Mark);
    EXPECT_EQ(NewCell(F, RDay), QStringLiteral("2019:06:01 10:20:01") + Mark);
    EXPECT_EQ(NewCell(F, RNone), QStringLiteral("（ファイル名に日付がありません）"));
    SaveScreenshot("main_window_from_name.png");

    // Kept from before the write, to show afterwards that the photo without a date was not touched
    // by a single byte.
    const std::vector<std::uint8_t> NoneBefore = ReadBytes(None.Path);
    ASSERT_TRUE(F.BtOk->isEnabled());
    // The space bar presses the button here, so this write is driven from the keyboard.
    QTest::keyClick(F.BtOk, Qt::Key_Space);
    const std::vector<std::uint8_t> A = ReadBytes(Named.Path);
    EXPECT_EQ(DateAt(A, Named.Layout.DateTimeOriginalOfs), "2019:06:15 10:20:30");
    EXPECT_EQ(DateAt(A, Named.Layout.DateTimeOfs), "2019:06:15 10:20:30");
    const std::vector<std::uint8_t> D = ReadBytes(DayOnly.Path);
    EXPECT_EQ(DateAt(D, DayOnly.Layout.DateTimeOriginalOfs), "2019:06:01 10:20:01");
    // With a day alone, each field keeps its own time of day: DateTime stays at 08:01:00 and
    // DateTimeDigitized at 07:00:01, rather than both taking 10:20:01 from DateTimeOriginal.
    EXPECT_EQ(DateAt(D, DayOnly.Layout.DateTimeOfs), "2019:06:01 08:01:00");
    EXPECT_EQ(DateAt(D, DayOnly.Layout.DateTimeDigitizedOfs), "2019:06:01 07:00:01");
    EXPECT_EQ(ReadBytes(None.Path), NoneBefore);
    // Although its file is unchanged, the selected row without a date is marked as failed, so the
    // user can see that it was left out.
    EXPECT_TRUE(F.FFileList->index(RNone, 0).data(WriteFailedRole).toBool());
    EXPECT_FALSE(F.FFileList->index(RNamed, 0).data(WriteFailedRole).toBool());
}

TEST_F(MainWindowTest, TheNewDatesTooltipNamesTheHourOfAChangeAndAMoveToAnotherDay) {
    // A time Berlin's clocks show twice, one they skip, and a plain one.
    const std::string Dates[3] = {"2019:10:27 02:30:00", "2019:03:31 02:30:00",
                                  "2019:06:15 23:30:00"};
    for (int I = 0; I < 3; ++I) {
        ExifJpegBuilder B;
        B.DateTimeOriginal = B.DateTime = B.DateTimeDigitized = Dates[I];
        ASSERT_TRUE(B.WriteFile(Photos + "/b" + std::to_string(I) + ".jpg"));
    }
    TForm1& F = MakeForm();
    F.ScanFolder(Photos);
    ASSERT_EQ(RowCount(F), 3);
    TStepControls S(F);
    S.ChooseZones(QStringLiteral("Europe/Berlin"), QStringLiteral("Asia/Tokyo"));
    for (int R = 0; R < 3; ++R)
        SelectRow(F, R);
    // Reads the tooltip anew at each call, so the same lambda serves after the change back to the
    // designed way.
    const auto Tip = [&F](int Row) {
        return F.FFileList->index(Row, TFileListModel::ColNewOriginal)
            .data(Qt::ToolTipRole)
            .toString();
    };
    for (int R = 0; R < 3; ++R) {
        const QString Name = CellText(F, R, TFileListModel::ColFile);
        SCOPED_TRACE(Name.toStdString());
        if (Name.endsWith(QStringLiteral("b0.jpg"))) {
            // Of the two readings the earlier is taken: 02:30:00 at +02:00 is 00:30:00 UTC and
            // 09:30:00 in Tokyo. The later one, at +01:00, would give 10:30:00.
            EXPECT_EQ(NewCell(F, R), QStringLiteral("2019:10:27 09:30:00"));
            EXPECT_EQ(Tip(R), QStringLiteral("2019:10:27 09:30:00\n"
                                             "2019:10:27 02:30:00 は Europe/Berlin で2回あります"
                                             "（+02:00 と +01:00）。早い方の +02:00 としました"));
        } else if (Name.endsWith(QStringLiteral("b1.jpg"))) {
            // The skipped time is read with the offset from before the clocks moved: 02:30:00 at
            // +01:00 is 01:30:00 UTC and 10:30:00 in Tokyo.
            EXPECT_EQ(NewCell(F, R), QStringLiteral("2019:03:31 10:30:00"));
            EXPECT_EQ(Tip(R),
                      QStringLiteral("2019:03:31 10:30:00\n"
                                     "2019:03:31 02:30:00 は Europe/Berlin にはありません（時計が "
                                     "+01:00 から +02:00 に進められました）。+01:00 としました"));
        } else {
            // No note but the move to another day.
            EXPECT_EQ(NewCell(F, R), QStringLiteral("2019:06:16 06:30:00") + Mark);
            EXPECT_EQ(Tip(R), QStringLiteral("2019:06:16 06:30:00") + Mark +
                                  QStringLiteral("\n日付が変わります（2019:06:15 → 2019:06:16）"));
        }
    }
    // The count covers the repeated and the skipped time. The third photo moves to another day but
    // meets no change of the clocks, so it is not counted.
    EXPECT_EQ(F.LbStatus->text(), QStringLiteral("2枚の写真の時刻は時計の切り替わりにあたります"
                                                 "（新しい作成日のヒントを参照）"));
    // Back to the designed way: the tooltips say no more than the date.
    S.ChooseSetDate();
    for (int R = 0; R < 3; ++R)
        EXPECT_TRUE(Tip(R).isEmpty()) << R;
}

// One photo has a good sidecar, one has none and one has a broken one. The timestamp is a moment
// in UTC, so the expected text depends on the system zone, which is set before the window is made.
TEST_F(MainWindowTest, DatesFromTakeoutSidecarsFillTheColumnPerRowAndAreWritten) {
    // 1560594030: 2019-06-15 10:20:30 UTC, 19:20:30 in Tokyo.
    const char* WasTz = std::getenv("TZ");
    // The value is copied because a later setenv may invalidate what getenv returned. WasTz itself
    // then just tells whether TZ was set at all.
    const std::string SavedTz = WasTz != nullptr ? WasTz : "";
    ::setenv("TZ", "Asia/Tokyo", 1);
    const TPhoto P = AddPhoto("p.jpg", 0);
    const TPhoto Q = AddPhoto("q.jpg", 1);
    const TPhoto R = AddPhoto("r.jpg", 2);
    // The two sidecars also try two ways of naming them, with ".supplemental-metadata.json" and
    // with ".json" behind the photo's full name. Each temporary stream closes its file at the end
    // of the statement, before the folder is scanned.
    std::ofstream(Photos + "/p.jpg.supplemental-metadata.json")
        << R"({"title":"p.jpg","photoTakenTime":{"timestamp":"1560594030"}})";
    // Both closing braces are left out. The timestamp could still be picked out of the text, but a
    // file that is not whole JSON must give no date.
    std::ofstream(Photos + "/r.jpg.json") << R"({"photoTakenTime":{"timestamp":"1560594030")";
    TForm1& F = MakeForm();
    F.ScanFolder(Photos);
    ASSERT_EQ(RowCount(F), 3);
    std::map<std::string, int> RowOf;
    for (int Row = 0; Row < 3; ++Row)
        RowOf[std::filesystem::path(CellText(F, Row, TFileListModel::ColFile).toStdString())
                  .filename()
                  .string()] = Row;

    TStepControls S(F);
    S.ChooseFromJson();
    EXPECT_EQ(StepOf(F).Change().Kind, TDateChange::TKind::SetEach);
    // Dates from names and from sidecars are both SetEach, so RowSource is what tells the two
    // apart.
    EXPECT_EQ(StepOf(F).RowSource(), TRowDateSource::Sidecar);
    EXPECT_EQ(S.Label3->text(), QStringLiteral("JSONの撮影日時"));
    EXPECT_FALSE(S.Panel1->isEnabled());
    for (int Row = 0; Row < 3; ++Row)
        SelectRow(F, Row);
    EXPECT_EQ(NewCell(F, RowOf["p.jpg"]), QStringLiteral("2019:06:15 19:20:30") + Mark);
    EXPECT_EQ(NewCell(F, RowOf["q.jpg"]), QStringLiteral("（JSONファイルがありません）"));
    EXPECT_EQ(NewCell(F, RowOf["r.jpg"]), QStringLiteral("（JSONファイルを読めません）"));
    SaveScreenshot("main_window_from_json.png");
    // From the names again: the same kind of change, other dates.
    S.ChooseFromName();
    // The kind of change stays SetEach while the source changes, so the column has to be worked
    // out again on a change of source too. Otherwise the date from the JSON would still stand
    // here.
    EXPECT_EQ(NewCell(F, RowOf["p.jpg"]), QStringLiteral("（ファイル名に日付がありません）"));
    S.ChooseFromJson();
    EXPECT_EQ(NewCell(F, RowOf["p.jpg"]), QStringLiteral("2019:06:15 19:20:30") + Mark);

    const std::vector<std::uint8_t> QBefore = ReadBytes(Q.Path), RBefore = ReadBytes(R.Path);
    ASSERT_TRUE(F.BtOk->isEnabled());
    QTest::mouseClick(F.BtOk, Qt::LeftButton);
    const std::vector<std::uint8_t> A = ReadBytes(P.Path);
    // The sidecar gives a full date and time, so all three fields receive the same text, whatever
    // times they held before.
    for (const std::int64_t Ofs :
         {P.Layout.DateTimeOriginalOfs, P.Layout.DateTimeOfs, P.Layout.DateTimeDigitizedOfs})
        EXPECT_EQ(DateAt(A, Ofs), "2019:06:15 19:20:30");
    EXPECT_EQ(ReadBytes(Q.Path), QBefore);
    EXPECT_EQ(ReadBytes(R.Path), RBefore);
    // Column 0 carries both the failure mark and its reason. The reason names the sidecar, since
    // the fault lies there and not in the photo.
    const QModelIndex RIndex = F.FFileList->index(RowOf["r.jpg"], 0);
    EXPECT_TRUE(RIndex.data(WriteFailedRole).toBool());
    EXPECT_TRUE(RIndex.data(Qt::ToolTipRole)
                    .toString()
                    .contains(QStringLiteral("r.jpg.json はJSONとして壊れています")));
    EXPECT_FALSE(F.FFileList->index(RowOf["p.jpg"], 0).data(WriteFailedRole).toBool());
    // The environment belongs to the whole process, so later tests would otherwise run in Tokyo. A
    // TZ that was not set is removed again, as an empty value is not the same as none.
    if (WasTz != nullptr)
        ::setenv("TZ", SavedTz.c_str(), 1);
    else
        ::unsetenv("TZ");
}

TEST_F(MainWindowTest, RowsOfFilesWhoseDatesAreAllCopiesShowTheirNewDateAndAreWritten) {
    // A RAW (its EXIF dates are copies of its directories, on the camera's
    // clock) and a video whose key states its zone (its box times in UTC).
    ASSERT_TRUE(WriteBytes(
        Photos + "/IMG-20230102-WA0001.dng",
        CameraRaw(false, RawTiff::TMagic::Tiff, "2019:06:15 10:20:30", "+02:00").Build()));
    // 08:20:30 UTC is the same moment as the 10:20:30+0200 in the key below, so the boxes and the
    // key agree about when the video was taken.
    const std::uint64_t Shot = QtCount(2019, 6, 15, 8, 20, 30);
    ASSERT_TRUE(
        WriteBytes(Photos + "/VID-20230102-WA0002.mp4",
                   QtFile({QtBox::Ftyp(), QtBox::Mdat(64),
                           QtBox("moov", {QtBox::Mvhd(0, Shot, Shot), QtBox::Trak(0, Shot, Shot),
                                          QtBox::Keys({{"com.apple.quicktime.creationdate",
                                                        "2019-06-15T10:20:30+0200"}})})})));
    const char* WasTz = std::getenv("TZ");
    const std::string SavedTz = WasTz != nullptr ? WasTz : "";
    ::setenv("TZ", "UTC", 1);
    TForm1& F = MakeForm();
    // The menu item has to be on before the scan, as the list leaves out RAW files and videos by
    // default.
    F.MnMedia->trigger();
    F.ScanFolder(Photos);
    ASSERT_EQ(RowCount(F), 2);
    std::map<std::string, int> RowOf;
    for (int Row = 0; Row < 2; ++Row)
        RowOf[std::filesystem::path(CellText(F, Row, TFileListModel::ColFile).toStdString())
                  .extension()
                  .string()] = Row;
    // Both extensions must be present, because looking up a missing key in the map would quietly
    // add it with row 0.
    ASSERT_EQ(RowOf.size(), 2u);
    TStepControls S(F);
    // Paris to Tokyo: the RAW's clock moves, the video's UTC times stay.
    S.ChooseZones(QStringLiteral("Europe/Paris"), QStringLiteral("Asia/Tokyo"));
    for (int Row = 0; Row < 2; ++Row)
        SelectRow(F, Row);
    // 10:20:30 in Paris at +02:00 is 08:20:30 UTC, which is 17:20:30 in Tokyo. The video's row
    // already counts in UTC, so a change of zones leaves it at 08:20:30.
    EXPECT_EQ(NewCell(F, RowOf[".dng"]), QStringLiteral("2019:06:15 17:20:30"));
    EXPECT_EQ(NewCell(F, RowOf[".mp4"]), QStringLiteral("2019:06:15 08:20:30"));
    // The names tell a day alone: each keeps its time of day.
    S.ChooseFromName();
    EXPECT_EQ(NewCell(F, RowOf[".dng"]), QStringLiteral("2023:01:02 10:20:30") + Mark);
    // The time kept is that of the video's UTC boxes, 08:20:30, and not the 10:20:30 in its key.
    EXPECT_EQ(NewCell(F, RowOf[".mp4"]), QStringLiteral("2023:01:02 08:20:30") + Mark);
    ASSERT_TRUE(F.BtOk->isEnabled());
    QTest::mouseClick(F.BtOk, Qt::LeftButton);
    EXPECT_TRUE(Messages.empty());
    // The rows read back what the files hold now.
    EXPECT_EQ(CellText(F, RowOf[".dng"], TFileListModel::ColOriginal),
              QStringLiteral("2023:01:02 10:20:30"));
    EXPECT_EQ(CellText(F, RowOf[".mp4"], TFileListModel::ColOriginal),
              QStringLiteral("2023:01:02 08:20:30"));
    if (WasTz != nullptr)
        ::setenv("TZ", SavedTz.c_str(), 1);
    else
        ::unsetenv("TZ");
}
