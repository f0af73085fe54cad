// The program on real camera photos: the samples of many makes, copied to a
// scratch folder, listed as designed and with "サムネイルのない写真も表示",
// a photo without a thumbnail shown on the card and in the preview, then
// every listed photo shifted from the window by the offset a reference
// photo gives, one camera's photos selected, and the shift undone with
// Ctrl+Z. No message may appear; the shift leaves each photo its length
// and changes at most the bytes of its three dates and three time-zone
// texts, and the undo gives every byte back.
#include "tests/e2e/E2eFixture.h"

#include "exif/DateCopies.h"

#include "controls/qt/MacFrame.h"
#include "controls/qt/MacPanel.h"
#include "controls/qt/WinSpinEdit.h"

#include <QAction>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDate>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace {

std::set<std::string> ListedPaths(const TForm1& F) {
    std::set<std::string> Paths;
    for (int R = 0; R < RowCount(F); ++R)
        Paths.insert(RowPath(F, R));
    return Paths;
}

} // namespace

TEST_F(E2eTest, RealCameraPhotosInBothModesAndShiftedFromTheWindow) {
    const fs::path Corpus = DATRELLE_CORPUS_DIR;
    std::error_code Ec;
    if (!fs::is_directory(Corpus, Ec))
        GTEST_SKIP() << "no camera photos at " << Corpus;
    QTemporaryDir Scratch;
    ASSERT_TRUE(Scratch.isValid());
    const fs::path Real = fs::path(Scratch.path().toStdString()) / "real";
    fs::copy(Corpus, Real, fs::copy_options::recursive, Ec);
    ASSERT_FALSE(Ec) << Ec.message();
    std::map<std::string, std::vector<std::uint8_t>> Originals;
    for (const fs::directory_entry& E : fs::recursive_directory_iterator(Real)) {
        if (!E.is_regular_file())
            continue;
        fs::permissions(E.path(), fs::perms::owner_read | fs::perms::owner_write);
        Originals[E.path().string()] = ReadBytes(E.path().string());
    }

    TForm1& F = StartProgram();
    F.SearchLevel->SetValue(3);
    F.ScanFolder(Real.string());
    const std::set<std::string> Designed = ListedPaths(F);
    ASSERT_FALSE(Designed.empty());
    Screenshot("real_listed");

    F.MnShowAll->trigger();
    F.ScanFolder(Real.string());
    const std::set<std::string> All = ListedPaths(F);
    // Every photo the designed rule lists is listed again, and more.
    for (const std::string& P : Designed)
        EXPECT_EQ(All.count(P), 1u) << P;
    ASSERT_GT(All.size(), Designed.size());
    Screenshot("real_listed_all");

    // A photo listed only now: one without a thumbnail, or with its EXIF
    // segment behind others. The card shows it, and so does the preview.
    int Extra = -1;
    for (int R = 0; R < RowCount(F) && Extra < 0; ++R)
        if (Designed.count(RowPath(F, R)) == 0)
            Extra = R;
    ASSERT_GE(Extra, 0);
    F.SelectListItem(Extra, true);
    F.ShowItem(Extra);
    EXPECT_EQ(F.CurrentRow(), Extra);
    Screenshot("real_card_without_thumbnail");
    QTest::mouseClick(F.MacFrame1, Qt::LeftButton, {}, F.MacFrame1->rect().center());
    TFrmPict* P = Preview();
    ASSERT_NE(P, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(P));
    EXPECT_EQ(P->windowTitle().toStdString(), RowPath(F, Extra));
    ASSERT_TRUE(
        WaitFor([&] { return P->PnlAlphaMsg->Visible() && !P->PnlAlphaMsg->Slide.Sliding(); }));
    Screenshot("real_preview_without_thumbnail");
    P->close();
    QCoreApplication::processEvents();

    // Every row, moved so that the photo at hand was taken on 2005-05-05
    // at 12:34:56 (基準写真に合わせる).
    F.FileLS->setFocus();
    QTest::keyClick(F.FileLS, Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(F.FileLS->selectionModel()->selectedRows().size(), RowCount(F));
    // The reference: the photo without a thumbnail again (showing it keeps
    // the selection).
    F.ShowItem(Extra);
    ASSERT_EQ(F.CurrentRow(), Extra);
    ASSERT_EQ(F.FileLS->selectionModel()->selectedRows().size(), RowCount(F));
    TStepControls S(F);
    QTest::mouseClick(S.RbShift, Qt::LeftButton);
    ASSERT_TRUE(S.RbShift->isChecked());
    S.ShowDay(QDate(2005, 5, 5));
    S.TypeTime(12, 34, 56);
    ASSERT_TRUE(S.BtRefPhoto->isVisible());
    QTest::mouseClick(S.BtRefPhoto, Qt::LeftButton);
    EXPECT_TRUE(Messages.empty());
    EXPECT_NE(S.Label3->text(), QStringLiteral("+00:00:00"));
    EXPECT_EQ(CellText(F, Extra, 3), QStringLiteral("2005:05:05 12:34:56"));
    EXPECT_EQ(F.BtOk->text(), Words("日付を変更 (%1)", "Change Dates (%1)").arg(RowCount(F)));
    Screenshot("real_shift_preview");
    QTest::mouseClick(F.BtOk, Qt::LeftButton);
    EXPECT_TRUE(Messages.empty());
    EXPECT_EQ(CellText(F, Extra, 1), QStringLiteral("2005:05:05 12:34:56"));
    Screenshot("real_shifted");
    int Failed = 0;
    for (int R = 0; R < RowCount(F); ++R)
        if (F.FileLS->model()->index(R, 0).data(WriteFailedRole).toBool()) {
            ++Failed;
            // A failed row says why.
            EXPECT_FALSE(F.FileLS->model()->index(R, 0).data(Qt::ToolTipRole).toString().isEmpty())
                << RowPath(F, R);
        }
    std::map<std::string, std::vector<std::uint8_t>> Shifted;
    for (const auto& [Path, Before] : Originals)
        Shifted[Path] = ReadBytes(Path);

    // The photos of the current one's camera, from the list's File menu
    // command: each selected row names that camera.
    F.SelectListItem(Extra, true);
    emit F.MnExif->aboutToShow(); // as the menu opens
    ASSERT_TRUE(F.MnSelectCamera->isEnabled());
    F.MnSelectCamera->trigger();
    // The camera is the tooltip's last line (a failure reason stands above it).
    auto CameraOf = [](const QModelIndex& Row) {
        return Row.data(Qt::ToolTipRole).toString().split('\n').last();
    };
    const QString Camera = CameraOf(F.FileLS->model()->index(Extra, 0));
    const QModelIndexList Same = F.FileLS->selectionModel()->selectedRows();
    ASSERT_FALSE(Same.isEmpty());
    for (const QModelIndex& Row : Same)
        EXPECT_EQ(CameraOf(Row), Camera) << RowPath(F, Row.row());
    Screenshot("real_same_camera");

    // Ctrl+Z: every photo is as it was before, to the byte.
    ASSERT_TRUE(F.MnUndo->isEnabled());
    F.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&F));
    F.FileLS->setFocus();
    QTest::keyClick(F.FileLS, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(Messages.empty());
    Screenshot("real_undone");
    for (const auto& [Path, Before] : Originals)
        EXPECT_TRUE(ReadBytes(Path) == Before) << Path;
    EXPECT_LT(Failed, RowCount(F));
    QuitProgram();

    // What the shift wrote: each photo kept its length and differed in its
    // date and time-zone bytes at most.
    for (const auto& [Path, Before] : Originals) {
        SCOPED_TRACE(Path);
        const std::vector<std::uint8_t>& After = Shifted.at(Path);
        ASSERT_EQ(After.size(), Before.size());
        int Differ = 0;
        for (std::size_t I = 0; I < After.size(); ++I)
            Differ += After[I] != Before[I];
        // The EXIF dates and zones, and the copies of the dates in XMP,
        // IPTC (with its digest) and further images.
        std::size_t Copies = 0;
        {
            TMemorySource Source(Before);
            TDateCopies Found;
            FindJpegDateCopies(Source, Found);
            for (const TDateCopy& C : Found.Copies)
                Copies += C.Kept == TCopyKept::No ? C.Length + C.TimeLength : 0;
            Copies += 16 * Found.Digests.size();
        }
        EXPECT_LE(std::size_t(Differ), std::size_t(3 * 19 + 3 * 6) + Copies);
        if (All.count(Path) == 0) {
            EXPECT_EQ(Differ, 0);
        }
    }
}
