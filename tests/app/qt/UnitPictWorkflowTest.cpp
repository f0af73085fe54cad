// The preview driven by the real main window: a scanned folder, the
// thumbnail click, stepping with the mouse on the photo, the main list's
// selection, and closing.
#include "app/Unit1.h"
#include "app/UnitPict.h"
#include "controls/qt/MacPanel.h"
#include "controls/qt/ShadoLbl.h"
#include "exif/UnitMsg.h"
#include "tests/app/qt/MainWindowFixture.h"
#include "viewer/qt/MacEffect.h"

#include <QTest>
#include <QTreeView>

namespace {

std::string RowPath(TForm1& F, int Row) {
    return CellText(F, Row, 0).toStdString();
}

} // namespace

TEST_F(MainWindowTest, ThePreviewShowsTheCurrentRowStepsWithWrapAroundAndStaysClosedUntilClicked) {
    AddPhoto("a.jpg", 1);
    AddPhoto("b.jpg", 2);
    AddPhoto("c.jpg", 3);
    TForm1& F = MakeForm();
    F.PreviewFactory = CreateFrmPict;
    F.ScanFolder(Photos);
    ASSERT_EQ(RowCount(F), 3);

    F.MacFrame1Click();
    auto* P = dynamic_cast<TFrmPict*>(F.Preview());
    ASSERT_NE(P, nullptr);
    ASSERT_TRUE(P->PreviewVisible());
    EXPECT_EQ(P->windowTitle().toStdString(), RowPath(F, 0));
    EXPECT_EQ(P->VLbExifText->Caption(), BuildInfoText(RowPath(F, 0)));

    const QPoint OnPhoto(350, 400); // clear of the information panel
    QTest::mouseClick(P->MacPict1, Qt::RightButton, Qt::NoModifier, OnPhoto);
    EXPECT_EQ(P->windowTitle().toStdString(), RowPath(F, 2)); // first -> last
    // Stepping backward reads the photo before it ahead.
    EXPECT_EQ(P->MacPict1->ReadAheadState().FileName(), RowPath(F, 1));
    QTest::mouseClick(P->MacPict1, Qt::LeftButton, Qt::NoModifier, OnPhoto);
    EXPECT_EQ(P->windowTitle().toStdString(), RowPath(F, 0)); // last -> first
    EXPECT_EQ(F.CurrentRow(), 0);
    EXPECT_EQ(P->MacPict1->ReadAheadState().FileName(), RowPath(F, 1));
    // The step onto the photo read ahead takes its bytes.
    QTest::mouseClick(P->MacPict1, Qt::LeftButton, Qt::NoModifier, OnPhoto);
    EXPECT_EQ(P->windowTitle().toStdString(), RowPath(F, 1));
    EXPECT_EQ(P->MacPict1->ReadAheadState().FileName(), RowPath(F, 2));
    QTest::mouseClick(P->MacPict1, Qt::RightButton, Qt::NoModifier, OnPhoto);
    EXPECT_EQ(P->windowTitle().toStdString(), RowPath(F, 0));

    F.FileLS->clearSelection();
    SelectRow(F, 1); // the list leads, the preview follows
    EXPECT_EQ(P->windowTitle().toStdString(), RowPath(F, 1));
    EXPECT_EQ(P->MacPict1->ReadAheadState().FileName(), RowPath(F, 2)); // moving down

    const QPoint Where = P->pos();
    P->close();
    ASSERT_EQ(F.Preview(), P); // closing hides the window, it lives on
    F.FileLS->clearSelection();
    SelectRow(F, 2);
    EXPECT_FALSE(P->PreviewVisible());
    EXPECT_EQ(P->windowTitle().toStdString(), RowPath(F, 1));

    F.MacFrame1Click(); // shown again, at the same place, with the current row
    EXPECT_TRUE(P->PreviewVisible());
    EXPECT_EQ(P->pos(), Where);
    EXPECT_EQ(P->windowTitle().toStdString(), RowPath(F, 2));
}

TEST_F(MainWindowTest, ThePreviewTakesTheKeysOfAViewer) {
    for (int I = 0; I < 4; ++I)
        AddPhoto(std::string(1, char('a' + I)) + ".jpg", I + 1);
    TForm1& F = MakeForm();
    F.PreviewFactory = CreateFrmPict;
    F.ScanFolder(Photos);
    ASSERT_EQ(RowCount(F), 4);
    F.MacFrame1Click();
    auto* P = dynamic_cast<TFrmPict*>(F.Preview());
    ASSERT_NE(P, nullptr);
    ASSERT_TRUE(P->PreviewVisible());

    // Each key, and the row the preview and the list show after it.
    struct Case {
        Qt::Key Key;
        int Row;
    };
    const Case Steps[] = {
        {Qt::Key_Right, 1},  {Qt::Key_PageDown, 2}, {Qt::Key_Left, 1},
        {Qt::Key_PageUp, 0}, {Qt::Key_PageUp, 3}, // wraps, as the mouse does
        {Qt::Key_Home, 0},   {Qt::Key_End, 3},      {Qt::Key_Home, 0},
    };
    for (const Case& C : Steps) {
        SCOPED_TRACE(QKeySequence(C.Key).toString().toStdString());
        QTest::keyClick(P, C.Key);
        EXPECT_EQ(P->windowTitle().toStdString(), RowPath(F, C.Row));
        EXPECT_EQ(F.CurrentRow(), C.Row);
        EXPECT_TRUE(IsRowSelected(F, C.Row));
    }

    // Space hides the panel and shows it again.
    ASSERT_TRUE(P->PnlAlphaMsg->Visible());
    QTest::keyClick(P, Qt::Key_Space);
    EXPECT_FALSE(P->PnlAlphaMsg->Visible());
    QTest::keyClick(P, Qt::Key_Space);
    EXPECT_TRUE(P->PnlAlphaMsg->Visible());

    // F11 full screen and back; Esc closes.
    QTest::keyClick(P, Qt::Key_F11);
    EXPECT_TRUE(P->isFullScreen());
    QTest::keyClick(P, Qt::Key_F11);
    EXPECT_FALSE(P->isFullScreen());
    QTest::keyClick(P, Qt::Key_Escape);
    EXPECT_FALSE(P->PreviewVisible());
}
