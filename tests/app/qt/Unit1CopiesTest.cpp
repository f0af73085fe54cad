// The copies of a photo's dates beyond EXIF in the window: 日付を変更 writes
// them with the EXIF fields unless "EXIFの日付だけを書き換える" is checked
// (kept in the settings), and a row's tooltip counts them.
#include "tests/app/qt/MainWindowFixture.h"

#include "exif/DateCopies.h"
#include "tests/support/CopySegments.h"
#include "tests/support/qt/StepControls.h"
#include "util/MacIni.h"

#include <QAction>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

namespace {

std::string XmpCreateDate(const std::string& Path) {
    const std::vector<std::uint8_t> Bytes = ReadBytes(Path);
    TMemorySource Source(Bytes);
    TDateCopies Found;
    FindJpegDateCopies(Source, Found);
    for (const TDateCopy& C : Found.Copies)
        if (C.Kind == TFieldKind::XmpCreateDate)
            return C.Value;
    return {};
}

class CopiesWindowTest : public MainWindowTest {
protected:
    TPhoto WithXmp(const std::string& Name, int Index) {
        ExifJpegBuilder B;
        B.AfterApp1 = XmpSegment("<rdf:Description xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
                                 "xmp:CreateDate=\"2019-06-15T10:20:30+09:00\"/>");
        return AddPhoto(Name, Index, B);
    }
};

} // namespace

TEST_F(CopiesWindowTest, AShiftMovesTheXmpCopyUnlessExifAloneIsChecked) {
    const TPhoto A = WithXmp("a.jpg", 0);
    TForm1& F = MakeForm();
    F.ScanFolder(Photos);
    ASSERT_EQ(RowCount(F), 1);
    // The tooltip counts the copy beside the camera.
    EXPECT_TRUE(RowIndex(F, 0)
                    .data(Qt::ToolTipRole)
                    .toString()
                    .startsWith(QStringLiteral("EXIFのほかの日付: 1個\n")));

    TStepControls S(F);
    S.TypeOffset(false, 0, 1, 0, 0);
    SelectRow(F, 0);
    QTest::mouseClick(F.BtOk, Qt::LeftButton);
    EXPECT_EQ(XmpCreateDate(A.Path), "2019-06-15T11:20:30+09:00");

    // Checked: the EXIF fields move alone, and the setting is kept.
    ASSERT_FALSE(F.MnExifOnly->isChecked());
    F.MnExifOnly->trigger();
    S.TypeOffset(false, 0, 2, 0, 0);
    QTest::mouseClick(F.BtOk, Qt::LeftButton);
    EXPECT_EQ(XmpCreateDate(A.Path), "2019-06-15T11:20:30+09:00");
    EXPECT_NE(CellText(F, 0, 1).toStdString(), A.Original);
    std::string Error;
    ASSERT_TRUE(F.SaveSettings(Error)) << Error;
    TMacIni Ini(F.IniFileName());
    EXPECT_EQ(Ini.ReadInteger("Setting", "ExifOnly", 0), 1);
}
