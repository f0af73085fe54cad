// The files of one shot in the window, with 動画とほかの形式の写真も表示
// on: they stand together in the list, a click on one selects them all (a
// Ctrl+click adds or drops the whole shot), the button counts the files,
// and 日付を変更 writes every one of them. Without the menu item a click
// selects the one row, as it always has.
#include "tests/app/qt/MainWindowFixture.h"

#include "tests/support/RawBuilder.h"
#include "tests/support/qt/StepControls.h"

#include <QAction>
#include <QPushButton>
#include <QTest>

namespace {

const std::string Darktable =
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
    "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
    "xmlns:exif=\"http://ns.adobe.com/exif/1.0/\" "
    "exif:DateTimeOriginal=\"2019:06:15 10:20:30\"/></rdf:RDF></x:xmpmeta>\n";

void Click(TForm1& F, int Row, Qt::KeyboardModifiers Keys = {}) {
    const QRect R = F.FileLS->visualRect(RowIndex(F, Row));
    QTest::mouseClick(F.FileLS->viewport(), Qt::LeftButton, Keys, R.center());
    QCoreApplication::processEvents();
}

QStringList Names(const TForm1& F) {
    QStringList Out;
    for (int I = 0; I < RowCount(F); ++I)
        Out << QString::fromStdString(LastPathName(F.FFileList->Row(I).Rec.FileName));
    return Out;
}

QStringList SelectedNames(const TForm1& F) {
    QStringList Out;
    const QStringList All = Names(F);
    for (int I = 0; I < RowCount(F); ++I)
        if (IsRowSelected(F, I))
            Out << All[I];
    return Out;
}

} // namespace

TEST_F(MainWindowTest, AClickSelectsEveryFileOfItsShotAndTheButtonCountsThem) {
    AddPhoto("IMG_0001.JPG", 1);
    AddPhoto("IMG_0001.edit.JPG", 2); // another base name, sorted between
    AddPhoto("IMG_0002.JPG", 3);
    ASSERT_TRUE(WriteBytes(
        Photos + "/IMG_0001.CR2",
        CameraRaw(false, RawTiff::TMagic::Tiff, "2019:06:01 10:20:01", "+02:00").Build()));
    ASSERT_TRUE(WriteBytes(Photos + "/IMG_0001.xmp",
                           std::vector<std::uint8_t>(Darktable.begin(), Darktable.end())));

    // By default the list and the clicks are as they always were.
    TForm1& F = MakeForm();
    F.ScanFolder(Photos);
    ASSERT_EQ(Names(F), (QStringList{"IMG_0001.edit.JPG", "IMG_0001.JPG", "IMG_0002.JPG"}));
    Click(F, 1);
    EXPECT_EQ(SelectedNames(F), QStringList{"IMG_0001.JPG"});
    EXPECT_EQ(F.BtOk->text(), QStringLiteral("日付を変更 (1)"));

    F.MnMedia->trigger();
    F.ScanFolder(Photos);
    // The files of the shot IMG_0001 stand together, where its first is.
    ASSERT_EQ(Names(F), (QStringList{"IMG_0001.CR2", "IMG_0001.JPG", "IMG_0001.xmp",
                                     "IMG_0001.edit.JPG", "IMG_0002.JPG"}));
    Click(F, 1);
    EXPECT_EQ(SelectedNames(F), (QStringList{"IMG_0001.CR2", "IMG_0001.JPG", "IMG_0001.xmp"}));
    EXPECT_EQ(F.CurrentRow(), 1);
    EXPECT_EQ(F.BtOk->text(), QStringLiteral("日付を変更 (3)"));
    Click(F, 4, Qt::ControlModifier);
    EXPECT_EQ(F.BtOk->text(), QStringLiteral("日付を変更 (4)"));
    // Dropping one file drops its shot.
    Click(F, 2, Qt::ControlModifier);
    EXPECT_EQ(SelectedNames(F), QStringList{"IMG_0002.JPG"});
    EXPECT_EQ(F.BtOk->text(), QStringLiteral("日付を変更 (1)"));
    Click(F, 3);
    EXPECT_EQ(SelectedNames(F), QStringList{"IMG_0001.edit.JPG"});

    // 日付を変更 writes the whole shot.
    Click(F, 2);
    TStepControls(F).PickDate(QDate(2001, 2, 3), 7, 8, 9);
    QTest::mouseClick(F.BtOk, Qt::LeftButton);
    QCoreApplication::processEvents();
    for (int Row : {0, 1, 2}) {
        SCOPED_TRACE(Row);
        EXPECT_EQ(CellText(F, Row, 1).toStdString(), "2001:02:03 07:08:09");
    }
    EXPECT_NE(CellText(F, 3, 1).toStdString(), "2001:02:03 07:08:09");
    const std::vector<std::uint8_t> Sidecar = ReadBytes(Photos + "/IMG_0001.xmp");
    EXPECT_NE(std::string(Sidecar.begin(), Sidecar.end()).find("2001:02:03 07:08:09"),
              std::string::npos);
}
