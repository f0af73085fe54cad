// The File menu's "サムネイルのない写真も表示(&A)": off at first, kept in the
// settings as ShowAll, and when on, a scan lists every EXIF JPEG and the
// card shows a photo without a thumbnail from the photo itself.
#include "MainWindowFixture.h"

#include <QAction>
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
