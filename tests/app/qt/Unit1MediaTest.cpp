// The File menu's "動画とほかの形式の写真も表示(&V)": off at first, kept in the settings as
// Media (written only once it was set), and when on, a scan lists the
// videos beside the photos, a video's card shows its first key frame (or
// its THM, or the video mark) and the preview shows the frame with the
// video's own panel lines.
#include "tests/app/qt/MainWindowFixture.h"

#include "app/UnitPict.h"
#include "controls/qt/MacFrame.h"
#include "controls/qt/ShadoLbl.h"
#include "exif/UnitMsg.h"
#include "platform/MaskImage.h"
#include "tests/support/QuickTimeBuilder.h"
#include "viewer/qt/MacEffect.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTest>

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

bool HaveFfmpeg() {
    return std::system("command -v ffmpeg >/dev/null 2>&1") == 0;
}

// A second of one colour, 320 x 180, made at 2019-06-15 10:20:30 UTC.
bool MakeClip(const std::string& Path, const std::string& Colour) {
    const std::string Cmd = "ffmpeg -loglevel error -y -f lavfi -i color=c=" + Colour +
                            ":size=320x180:rate=5 -t 1 -c:v mpeg4 -q:v 2 -metadata "
                            "creation_time=2019-06-15T10:20:30Z '" +
                            Path + "' </dev/null >/dev/null 2>&1";
    return std::system(Cmd.c_str()) == 0;
}

bool Near(TColor P, std::uint32_t Rgb, int Tolerance = 24) {
    return std::abs(GetRValue(P) - int(Rgb >> 16)) < Tolerance &&
           std::abs(GetGValue(P) - int((Rgb >> 8) & 0xFF)) < Tolerance &&
           std::abs(GetBValue(P) - int(Rgb & 0xFF)) < Tolerance;
}

} // namespace

TEST_F(MainWindowTest, MediaIsACheckableFileMenuItemOffAtFirstAndKeptOnceSet) {
    const std::string Ini = Config + "/datrelle/datrelle.ini";
    TForm1& F = MakeForm();
    ASSERT_NE(F.MnMedia, nullptr);
    EXPECT_EQ(F.MnMedia->text(), QStringLiteral("動画とほかの形式の写真も表示(&V)"));
    EXPECT_TRUE(F.MnMedia->isCheckable());
    EXPECT_FALSE(F.MnMedia->isChecked());
    const QList<QAction*> Items = F.MnExif->actions();
    const auto At = Items.indexOf(F.MnMedia);
    ASSERT_GE(At, 1);
    EXPECT_EQ(Items[At - 1], F.MnExifOnly);

    // The menu as the user opens it.
    F.MnExif->popup(F.mapToGlobal(QPoint(0, 0)));
    QCoreApplication::processEvents();
    EXPECT_TRUE(F.MnExif->isVisible());
    const char* Dir = std::getenv("DATRELLE_BINARY_DIR");
    const QString Out =
        QDir::cleanPath((Dir != nullptr ? QString::fromLocal8Bit(Dir)
                                        : QCoreApplication::applicationDirPath() + "/..") +
                        "/screenshots");
    QDir().mkpath(Out);
    EXPECT_TRUE(F.MnExif->grab().save(Out + "/MainWindow-file-menu.png"));
    F.MnExif->hide();

    // Never set: the file of the defaults keeps its lines.
    EXPECT_TRUE(F.close());
    EXPECT_EQ(ReadText(Ini).find("Media"), std::string::npos) << ReadText(Ini);

    TForm1& G = MakeForm();
    G.MnMedia->trigger();
    EXPECT_TRUE(G.MnMedia->isChecked());
    EXPECT_TRUE(G.close());
    EXPECT_NE(ReadText(Ini).find("\r\nMedia=1\r\n"), std::string::npos) << ReadText(Ini);

    TForm1& H = MakeForm();
    EXPECT_TRUE(H.MnMedia->isChecked());
    H.MnMedia->trigger();
    EXPECT_TRUE(H.close());
    EXPECT_NE(ReadText(Ini).find("\r\nMedia=0\r\n"), std::string::npos) << ReadText(Ini);

    for (const char* Value : {"0", "2", "yes", ""}) {
        SCOPED_TRACE(Value);
        WriteText(Ini, std::string("[setting]\r\nMedia=") + Value + "\r\n");
        EXPECT_FALSE(MakeForm().MnMedia->isChecked());
    }
}

TEST_F(MainWindowTest, MediaListsVideosFromTheNextScanAndTheirCardsShowAFrameTheThmOrTheMark) {
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    constexpr std::uint32_t Red = 0xE02020, Teal = 0x20A0A0, Blue = 0x2040E0;
    AddPhoto("a.jpg", 1, Coloured(Blue));
    ASSERT_TRUE(MakeClip(Photos + "/b.mp4", "0xE02020"));
    // Dates, a picture track, but no sample to decode.
    const std::uint64_t T = QtCount(2020, 5, 6, 7, 8, 9);
    ASSERT_TRUE(WriteBytes(Photos + "/c.mov",
                           QtFile({QtBox::Ftyp("qt  "), QtBox::Mdat(4096),
                                   QtBox("moov", {QtBox::Mvhd(0, T, T), QtBox::Trak(0, T, T)})})));
    // A camera's clip with its THM: the card shows the THM.
    ASSERT_TRUE(MakeClip(Photos + "/MVI_0004.MOV", "0xE02020"));
    ExifJpegBuilder Thm;
    Thm.WithThumbnail = false;
    Thm.MainWidth = 160;
    Thm.MainHeight = 120;
    Thm.MainSolid = Teal;
    ASSERT_TRUE(Thm.WriteFile(Photos + "/MVI_0004.THM"));

    TForm1& F = MakeForm();
    F.ScanFolder(Photos);
    // The THM is an EXIF JPEG without a thumbnail: not listed by default.
    ASSERT_EQ(RowCount(F), 1);

    F.MnMedia->trigger();
    EXPECT_EQ(RowCount(F), 1); // from the next scan on
    F.ScanFolder(Photos);
    QStringList Names;
    for (int I = 0; I < RowCount(F); ++I)
        Names << QString::fromStdString(LastPathName(F.FFileList->Row(I).Rec.FileName));
    ASSERT_TRUE(Names.contains("b.mp4")) << Names.join(",").toStdString();
    ASSERT_TRUE(Names.contains("c.mov")) << Names.join(",").toStdString();
    ASSERT_TRUE(Names.contains("MVI_0004.MOV")) << Names.join(",").toStdString();
    const int B = int(Names.indexOf("b.mp4"));
    EXPECT_EQ(F.FFileList->Row(B).Original, "2019:06:15 10:20:30");

    // The 16:9 frame fitted into the picture box, centred: wider than a
    // 4:3 photo's card (180 x 135 at (38, 10)).
    const TBitmap& Card = *F.MacFrame1->FrameBitmap();
    F.ShowItem(B);
    EXPECT_EQ(F.CurrentRow(), B);
    EXPECT_EQ(F.LbFileName->text(), QStringLiteral("b.mp4"));
    const TRect Box = F.MacFrame1->PictureBox;
    const TRect Fit = FitSize(320, 180, Box.Width(), Box.Height());
    ASSERT_GT(Fit.Width(), 200);
    const int Left = Box.Left + (Box.Width() - Fit.Width()) / 2;
    const int Top = Box.Top + (Box.Height() - Fit.Height()) / 2;
    EXPECT_TRUE(Near(Card.Pixel(127, 77), Red)) << std::hex << Card.Pixel(127, 77);
    EXPECT_TRUE(Near(Card.Pixel(Left + 2, Top + 2), Red));
    EXPECT_TRUE(Near(Card.Pixel(Left + Fit.Width() - 3, Top + Fit.Height() - 3), Red));
    EXPECT_FALSE(Near(Card.Pixel(Left + Fit.Width() + 2, 77), Red)); // the drop shadow
    EXPECT_TRUE(SaveScreenshot("MainWindow-video-frame.png"));

    F.ShowItem(int(Names.indexOf("MVI_0004.MOV")));
    EXPECT_TRUE(Near(Card.Pixel(127, 77), Teal)) << std::hex << Card.Pixel(127, 77);
    // The THM, listed as its own file without a thumbnail, becomes current
    // and shows itself.
    ASSERT_TRUE(Names.contains("MVI_0004.THM")) << Names.join(",").toStdString();
    F.ShowItem(B);
    F.ShowItem(int(Names.indexOf("MVI_0004.THM")));
    EXPECT_EQ(F.CurrentRow(), int(Names.indexOf("MVI_0004.THM")));
    EXPECT_TRUE(Near(Card.Pixel(127, 77), Teal)) << std::hex << Card.Pixel(127, 77);

    // Nothing to decode: the video mark, a grey film frame with a white
    // play triangle.
    F.ShowItem(int(Names.indexOf("c.mov")));
    EXPECT_EQ(F.CurrentRow(), int(Names.indexOf("c.mov")));
    EXPECT_EQ(Card.Pixel(127, 77), clWhite);
    EXPECT_TRUE(Near(Card.Pixel(60, 77), 0x707070, 6)) << std::hex << Card.Pixel(60, 77);
    EXPECT_TRUE(SaveScreenshot("MainWindow-video-mark.png"));

    // A photo's card as before.
    F.ShowItem(int(Names.indexOf("a.jpg")));
    EXPECT_TRUE(Near(Card.Pixel(127, 77), Blue));

    // Unchecked, the next scan lists the photos alone.
    F.MnMedia->trigger();
    F.ScanFolder(Photos);
    EXPECT_EQ(RowCount(F), 1);
}

TEST_F(MainWindowTest, ThePreviewOfAVideoShowsItsFrameWithTheVideosPanelLines) {
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    AddPhoto("a.jpg", 1, Coloured(0x2040E0));
    const std::string Clip = Photos + "/b.mp4";
    ASSERT_TRUE(MakeClip(Clip, "0xE02020"));
    TForm1& F = MakeForm();
    F.PreviewFactory = CreateFrmPict;
    F.MnMedia->trigger();
    F.ScanFolder(Photos);
    ASSERT_EQ(RowCount(F), 2);
    const int B = F.FFileList->Row(0).Rec.FileName == Clip ? 0 : 1;

    F.ShowItem(B);
    F.MacFrame1Click();
    auto* P = dynamic_cast<TFrmPict*>(F.Preview());
    ASSERT_NE(P, nullptr);
    EXPECT_TRUE(P->isVisible());
    EXPECT_EQ(P->windowTitle().toStdString(), Clip);
    // The frame at its own size, in the viewer.
    ASSERT_NE(P->MacPict1->PictBitmap, nullptr);
    EXPECT_EQ(P->MacPict1->PictSize.Width(), 320);
    EXPECT_EQ(P->MacPict1->PictSize.Height(), 180);
    // The panel: seven lines, the running time where a photo has its
    // exposure, in the language of the user.
    EXPECT_EQ(P->LbExifHeader->Caption(), VideoInfoLabelText());
    EXPECT_EQ(P->VLbExifText->Caption(), BuildVideoInfoText(Clip));
    EXPECT_NE(P->VLbExifText->Caption().find("\r\n: 320 x 180\r\n: 0:01\r\n: NA\r\n: NA"),
              std::string::npos)
        << P->VLbExifText->Caption();

    const char* Dir = std::getenv("DATRELLE_BINARY_DIR");
    const QString Out =
        QDir::cleanPath((Dir != nullptr ? QString::fromLocal8Bit(Dir)
                                        : QCoreApplication::applicationDirPath() + "/..") +
                        "/screenshots");
    QDir().mkpath(Out);
    // The panel's slide in (six steps of 100 ms) before the picture.
    QTest::qWait(900);
    EXPECT_TRUE(P->grab().save(Out + "/Preview-video.png"));

    // Stepping on to the photo gives the photo's fifteen lines back.
    F.StepItem(B == 0 ? 1 : -1);
    EXPECT_EQ(P->LbExifHeader->Caption(), InfoLabelText());
    EXPECT_EQ(P->VLbExifText->Caption(),
              BuildInfoText(F.FFileList->Row(1 - B).Rec.FileName, TExifMode::AllExif));
}

TEST_F(MainWindowTest, TheVideoClockIsChosenInTheFileMenuShowsItsDatesAndIsKept) {
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    const char* OldTz = std::getenv("TZ");
    const std::string SavedTz = OldTz != nullptr ? OldTz : "";
    ::setenv("TZ", "JST-9", 1);
    ::tzset();
    // A clip with no zone and no phone maker: read as local time at first.
    ASSERT_TRUE(MakeClip(Photos + "/c.mp4", "0x2020E0"));
    const std::string Ini = Config + "/datrelle/datrelle.ini";
    TForm1& F = MakeForm();
    F.MnMedia->trigger();
    ASSERT_NE(F.MnVideoTime, nullptr);
    EXPECT_EQ(F.MnVideoTime->title(), QStringLiteral("動画の時刻(&T)"));
    const QList<QAction*> Clocks = F.MnVideoTime->actions();
    ASSERT_EQ(Clocks.size(), 3);
    EXPECT_TRUE(Clocks[0]->isChecked());
    F.ScanFolder(Photos);
    ASSERT_EQ(RowCount(F), 1);
    EXPECT_EQ(CellText(F, 0, 1), QStringLiteral("2019:06:15 10:20:30"));
    // UTC: the same count is 19:20:30 on this computer's clock.
    Clocks[1]->trigger();
    EXPECT_TRUE(Clocks[1]->isChecked());
    EXPECT_FALSE(Clocks[0]->isChecked());
    F.ScanFolder(Photos);
    EXPECT_EQ(CellText(F, 0, 1), QStringLiteral("2019:06:15 19:20:30"));
    EXPECT_TRUE(F.close());
    EXPECT_NE(ReadText(Ini).find("\r\nVideoTime=utc\r\n"), std::string::npos) << ReadText(Ini);
    TForm1& G = MakeForm();
    EXPECT_TRUE(G.MnVideoTime->actions()[1]->isChecked());
    if (OldTz != nullptr)
        ::setenv("TZ", SavedTz.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}
