// The File menu's "サムネイルのない写真も表示(&A)": off at first, kept in the
// settings as ShowAll, and when on, a scan lists every EXIF JPEG and the
// card shows a photo without a thumbnail from the photo itself.
#include "tests/app/qt/MainWindowFixture.h"

#include "controls/qt/MacFrame.h"

#include <QAction>
#include <QLabel>
#include <QMenu>

#include <fstream>
#include <sstream>

namespace {

std::string ReadText(const std::string& Path) {
    std::ifstream In(Path, std::ios::binary);
    std::ostringstream S;
    S << In.rdbuf();
    return S.str();
}

void WriteText(const std::string& Path, const std::string& Text) {
    std::filesystem::create_directories(std::filesystem::path(Path).parent_path());
    std::ofstream(Path, std::ios::binary) << Text;
}

} // namespace

TEST_F(MainWindowTest, ShowAllIsACheckableFileMenuItemOffAtFirstAndKeptInTheSettings) {
    TForm1& F = MakeForm();
    ASSERT_NE(F.MnShowAll, nullptr);
    EXPECT_EQ(F.MnShowAll->text(), QStringLiteral("サムネイルのない写真も表示(&A)"));
    EXPECT_TRUE(F.MnShowAll->isCheckable());
    EXPECT_FALSE(F.MnShowAll->isChecked());
    // In the File menu, right below the folder command.
    const QList<QAction*> Items = F.MnExif->actions();
    ASSERT_GE(Items.size(), 2);
    EXPECT_EQ(Items[0], F.N1);
    EXPECT_EQ(Items[1], F.MnShowAll);

    F.MnShowAll->trigger();
    EXPECT_TRUE(F.MnShowAll->isChecked());
    EXPECT_TRUE(F.close());
    const std::string Ini = Config + "/datrelle/datrelle.ini";
    EXPECT_NE(ReadText(Ini).find("\r\nShowAll=1\r\n"), std::string::npos) << ReadText(Ini);

    TForm1& G = MakeForm();
    EXPECT_TRUE(G.MnShowAll->isChecked());
    G.MnShowAll->trigger();
    EXPECT_TRUE(G.close());
    EXPECT_NE(ReadText(Ini).find("\r\nShowAll=0\r\n"), std::string::npos) << ReadText(Ini);

    // Only 1 turns it on.
    for (const char* Value : {"0", "2", "yes", ""}) {
        SCOPED_TRACE(Value);
        WriteText(Ini, std::string("[setting]\r\nShowAll=") + Value + "\r\n");
        EXPECT_FALSE(MakeForm().MnShowAll->isChecked());
    }
}

TEST_F(MainWindowTest, ShowAllRescansTheOpenFolderAndDrawsAPhotoWithoutAThumbnail) {
    constexpr std::uint32_t Red = 0xE02020, Teal = 0x20A0A0;
    const TPhoto A = AddPhoto("a.jpg", 1, Coloured(Red));
    // No thumbnail; a 4:3 photo of one colour, as large as a camera's.
    ExifJpegBuilder NoThumb;
    NoThumb.WithThumbnail = false;
    NoThumb.MainWidth = 2048;
    NoThumb.MainHeight = 1536;
    NoThumb.MainSolid = Teal;
    const TPhoto B = AddPhoto("b.jpg", 2, NoThumb);
    // The EXIF segment behind an ICC profile, past the first 64 bytes.
    ExifJpegBuilder Icc = Coloured(Red);
    Icc.BeforeApp1 = JpegSegment(0xE2, 3000);
    const TPhoto C = AddPhoto("c.jpg", 3, Icc);
    WriteBytes(Photos + "/d.jpg", MakePlainJpeg()); // no EXIF at all

    TForm1& F = MakeForm();
    F.ScanFolder(Photos);
    ASSERT_EQ(F.FFileList->Count(), 1);
    EXPECT_EQ(F.LbNum->text(),
              QStringLiteral("EXIF JPEG数/ファイル数 = 1/4\n\nサムネイルクリックで写真を表示."));

    // Checking the item reads the open folder again, listing every EXIF JPEG.
    F.MnShowAll->trigger();
    ASSERT_EQ(F.FFileList->Count(), 3);
    EXPECT_EQ(F.FFileList->Row(0).Rec.FileName, A.Path);
    EXPECT_EQ(F.FFileList->Row(1).Rec.FileName, B.Path);
    EXPECT_EQ(F.FFileList->Row(2).Rec.FileName, C.Path);
    EXPECT_EQ(F.FFileList->Row(1).Original, B.Original);
    EXPECT_EQ(F.FFileList->Row(2).Rec.OfsOriginal, C.Layout.DateTimeOriginalOfs);
    EXPECT_EQ(F.LbNum->text(), QStringLiteral("EXIF JPEG数/ファイル数 = 3/4\n\n"
                                              "サムネイルクリックで写真を表示.\n"
                                              "EXIF JPEGでないファイル: 1"));

    // The card of the photo without a thumbnail: the photo itself, fitted
    // into the picture box as a thumbnail would be (180 x 135 at (38, 10)),
    // with the drop shadow to its right.
    F.ShowItem(1);
    EXPECT_EQ(F.CurrentRow(), 1);
    EXPECT_EQ(F.LbFileName->text(), QStringLiteral("b.jpg"));
    const TBitmap& Card = *F.MacFrame1->FrameBitmap();
    auto Is = [&](int X, int Y, std::uint32_t Rgb) {
        const TColor P = Card.Pixel(X, Y);
        return std::abs(GetRValue(P) - int(Rgb >> 16)) < 12 &&
               std::abs(GetGValue(P) - int((Rgb >> 8) & 0xFF)) < 12 &&
               std::abs(GetBValue(P) - int(Rgb & 0xFF)) < 12;
    };
    auto Gray = [&](int X, int Y) {
        const TColor P = Card.Pixel(X, Y);
        return GetRValue(P) == GetGValue(P) && GetGValue(P) == GetBValue(P);
    };
    EXPECT_TRUE(Is(127, 77, Teal));
    EXPECT_TRUE(Is(38, 10, Teal));
    EXPECT_TRUE(Is(217, 144, Teal));
    EXPECT_TRUE(Gray(37, 77));
    EXPECT_EQ(Card.Pixel(218, 77) & 0xFF, 183); // the drop shadow's first column
    EXPECT_TRUE(SaveScreenshot("MainWindow-photo-without-thumbnail.png"));

    // A thumbnail again, and back.
    F.ShowItem(2);
    EXPECT_TRUE(Is(127, 77, Red));
    F.StepItem(-1);
    EXPECT_EQ(F.CurrentRow(), 1);
    EXPECT_TRUE(Is(127, 77, Teal));

    // Unchecked, the folder is read again in the thumbnail mode.
    F.MnShowAll->trigger();
    EXPECT_EQ(F.FFileList->Count(), 1);
}

TEST_F(MainWindowTest, ShowingEveryExifJpegCountsEveryFileFoundOnce) {
    AddPhoto("a.jpg", 1);
    ExifJpegBuilder NoThumb;
    NoThumb.WithThumbnail = false;
    AddPhoto("b.jpg", 2, NoThumb);
    WriteBytes(Photos + "/c.jpg", MakePlainJpeg()); // no EXIF at all
    // Two EXIF JPEGs whose EXIF segment cannot be read: its IFD0 outside
    // it, and a segment that runs past the file's end.
    ExifJpegBuilder LostIfd;
    LostIfd.Ifd0OffsetOverride = 0x7FFFFFF0;
    AddPhoto("d.jpg", 3, LostIfd);
    ExifJpegBuilder Long;
    Long.App1LengthOverride = 0xFFF0;
    AddPhoto("e.jpg", 4, Long);

    TForm1& F = MakeForm();
    F.MnShowAll->trigger();
    F.ScanFolder(Photos);
    ASSERT_EQ(RowCount(F), 2);
    // 2 listed + 1 no EXIF JPEG + 2 unreadable EXIF = the 5 files found.
    EXPECT_EQ(F.LbNum->text(), QStringLiteral("EXIF JPEG数/ファイル数 = 2/5\n\n"
                                              "サムネイルクリックで写真を表示.\n"
                                              "EXIF JPEGでないファイル: 1\n"
                                              "EXIFを読めないファイル: 2"));
}
