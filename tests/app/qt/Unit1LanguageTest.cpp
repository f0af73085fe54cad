// The window's language: English under an English (or any other) locale,
// through the translation built from translations/datrelle_en.ts; the
// window's own Japanese under a Japanese locale and without any locale.
// The texts are read as a user meets them: the captions of every step and
// of each way of step 3, the menus, the buttons, the list's headings, the
// scan's summary and the messages.
#include "MainWindowFixture.h"

#include "app/DateStep.h"
#include "app/UnitPict.h"
#include "app/WindowLanguage.h"
#include "controls/qt/ShadoLbl.h"
#include "exif/UnitMsg.h"
#include "util/TimeZones.h"
#include "util/qt/SelectFolder.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>

#include <fstream>
#include <map>
#include <optional>
#include <string_view>

namespace {

// Sets LC_ALL, LC_MESSAGES and LANG (null: unset) for the life of the
// object and puts the old values back.
class TLocaleEnv {
public:
    TLocaleEnv(const char* LcAll, const char* LcMessages, const char* Lang) {
        const char* Values[3] = {LcAll, LcMessages, Lang};
        for (int I = 0; I < 3; ++I) {
            if (const char* Old = std::getenv(Names[I]))
                FOld[I] = Old;
            if (Values[I] != nullptr)
                setenv(Names[I], Values[I], 1);
            else
                unsetenv(Names[I]);
        }
    }
    ~TLocaleEnv() {
        for (int I = 0; I < 3; ++I) {
            if (FOld[I])
                setenv(Names[I], FOld[I]->c_str(), 1);
            else
                unsetenv(Names[I]);
        }
    }

private:
    static constexpr const char* Names[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::optional<std::string> FOld[3];
};

// Kana, the CJK ideographs and punctuation, and the full-width forms.
bool HasJapanese(const QString& Text) {
    for (const QChar C : Text) {
        const char16_t U = C.unicode();
        if ((U >= 0x3000 && U <= 0x30FF) || (U >= 0x4E00 && U <= 0x9FFF) ||
            (U >= 0xFF00 && U <= 0xFFEF))
            return true;
    }
    return false;
}

// Every action text of Menu and of its submenus, the titles included.
void AddMenuTexts(const QMenu* Menu, QStringList& Texts) {
    Texts << Menu->title();
    for (const QAction* A : Menu->actions()) {
        if (A->menu() != nullptr)
            AddMenuTexts(A->menu(), Texts);
        else if (!A->isSeparator())
            Texts << A->text() << A->statusTip() << A->toolTip();
    }
}

// What the window shows now: the texts and tooltips of its controls, the
// items of its boxes, the units of its spin boxes, its menus, the list's
// headings with their tooltips and the first row's cells and tooltip, and
// the folder dialog's title.
QStringList WindowTexts(const TForm1& F) {
    QStringList Texts;
    for (const QWidget* W : F.findChildren<QWidget*>()) {
        Texts << W->toolTip();
        if (const auto* L = qobject_cast<const QLabel*>(W))
            Texts << L->text();
        if (const auto* B = qobject_cast<const QAbstractButton*>(W))
            Texts << B->text();
        if (const auto* C = qobject_cast<const QComboBox*>(W))
            for (int I = 0; I < C->count(); ++I)
                Texts << C->itemText(I);
        if (const auto* S = qobject_cast<const QSpinBox*>(W))
            Texts << S->suffix() << S->prefix() << S->text();
    }
    for (const QAction* A : F.menuBar()->actions())
        if (A->menu() != nullptr)
            AddMenuTexts(A->menu(), Texts);
    const QAbstractItemModel* M = F.FileLS->model();
    for (int C = 0; C < M->columnCount(); ++C) {
        Texts << M->headerData(C, Qt::Horizontal).toString()
              << M->headerData(C, Qt::Horizontal, Qt::ToolTipRole).toString();
        if (M->rowCount() > 0)
            Texts << M->index(0, C).data().toString()
                  << M->index(0, C).data(Qt::ToolTipRole).toString();
    }
    Texts << QString::fromStdString(F.SelFolder1->Title);
    Texts.removeAll(QString());
    return Texts;
}

// The ways of step 3, the one at start first, and "ファイル名から" from the
// JSON file (ChkFromJson, a choice of that way).
constexpr const char* Ways[] = {"RbSetDate", "RbShift", "RbZones", "RbFromName", "ChkFromJson"};

// Chooses the way named as in Ways, with clicks.
void ChooseWay(QWidget& F, const char* Way) {
    TStepControls S(F);
    if (std::string_view(Way) == "ChkFromJson")
        S.ChooseFromJson();
    else if (std::string_view(Way) == "RbFromName")
        S.ChooseFromName();
    else
        QTest::mouseClick(FindControl<QRadioButton>(F, Way), Qt::LeftButton);
}

// What of the window's controls lies beyond the right edge of what the
// scroll box shows (a control cut off there, or one the user must scroll
// sideways to), by objectName or class; empty when nothing does.
QStringList PastTheRightEdge(const TForm1& F) {
    QStringList Past;
    const QWidget* View = F.ScrollBox->viewport();
    for (const QWidget* W : F.ScrollBox->widget()->findChildren<QWidget*>()) {
        if (!W->isVisible())
            continue;
        const int Right = W->mapTo(View, QPoint(W->width(), 0)).x();
        if (Right > View->width())
            Past << (W->objectName().isEmpty() ? QString::fromLatin1(W->metaObject()->className())
                                               : W->objectName()) +
                        QStringLiteral(" ends at %1 of %2").arg(Right).arg(View->width());
    }
    return Past;
}

// The first field name of the preview's information panel, the preview
// opened as a click on the card opens it.
std::string FirstPanelLabel(TForm1& F) {
    F.PreviewFactory = CreateFrmPict;
    F.MacFrame1Click();
    QCoreApplication::processEvents();
    const auto* P = dynamic_cast<const TFrmPict*>(F.Preview());
    if (P == nullptr)
        return std::string();
    const std::string Labels = P->LbExifHeader->Caption();
    return Labels.substr(0, Labels.find('\r'));
}

void WriteText(const std::string& Path, const std::string& Text) {
    std::filesystem::create_directories(std::filesystem::path(Path).parent_path());
    std::ofstream(Path) << Text;
}

// The folder of the built program, where the build puts the translation.
std::string BuiltProgramFolder() {
    const char* Dir = std::getenv("DATRELLE_BINARY_DIR");
    return std::string(Dir != nullptr ? Dir : ".") + "/app";
}

class WindowLanguageTest : public MainWindowTest {
protected:
    void TearDown() override {
        MainWindowTest::TearDown();
        // The other tests of this program see the window in Japanese.
        SetWindowLanguage(LangJapanese, std::string());
    }

    // The window as the program starts it under the locale now set, with
    // one photo listed and selected.
    TForm1& StartWindow() {
        SetWindowLanguage(UserLanguage(), BuiltProgramFolder());
        AddPhoto("a.jpg", 1);
        TForm1& F = MakeForm();
        F.ScanFolder(Photos);
        SelectRow(F, 0);
        QCoreApplication::processEvents();
        return F;
    }

    // WindowTexts in each of the five ways of step 3, with a picture of
    // the window in each (<Prefix>_<way>.png under screenshots/).
    QStringList TextsOfEveryWay(TForm1& F, const QString& Prefix) {
        QStringList Texts = WindowTexts(F);
        for (const char* Way : {"RbShift", "RbZones", "RbFromName", "ChkFromJson", "RbSetDate"}) {
            ChooseWay(F, Way);
            QCoreApplication::processEvents();
            Texts << WindowTexts(F);
            SaveScreenshot(Prefix + "_" + QString::fromLatin1(Way) + ".png");
        }
        // The File menu as it opens, beside the window's pictures.
        F.MnExif->popup(F.mapToGlobal(QPoint(0, 0)));
        QCoreApplication::processEvents();
        const char* Dir = std::getenv("DATRELLE_BINARY_DIR");
        if (Dir != nullptr)
            F.MnExif->grab().save(QString::fromLocal8Bit(Dir) + "/screenshots/" + Prefix +
                                  "_menu.png");
        F.MnExif->hide();
        return Texts;
    }
};

} // namespace

TEST_F(WindowLanguageTest, UnderAnEnglishLocaleEveryTextOfTheWindowIsEnglish) {
    for (const char* Locale : {"en_US.UTF-8", "de_DE.UTF-8", "C"}) {
        SCOPED_TRACE(Locale);
        const TLocaleEnv Env(Locale, nullptr, nullptr);
        TForm1& F = StartWindow();
        ASSERT_EQ(WindowLanguage(), LangEnglish) << "no translation in " << BuiltProgramFolder();
        const QStringList Texts =
            TextsOfEveryWay(F, QStringLiteral("language_") + QString::fromLatin1(Locale));
        for (const QString& T : Texts)
            EXPECT_FALSE(HasJapanese(T)) << T.toStdString();

        // The captions of the steps and the buttons, the menus, the words
        // from the core's tables in the same language.
        EXPECT_EQ(F.Label1->text(), QStringLiteral("Step 1: Choose the photo folder"));
        EXPECT_EQ(F.BtOk->text(), QStringLiteral("Change Dates (1)"));
        EXPECT_EQ(F.MnExif->title(), QStringLiteral("&File"));
        EXPECT_EQ(F.MnHelp->title(), QStringLiteral("&Help"));
        EXPECT_TRUE(F.LbNum->text().startsWith(QStringLiteral("EXIF JPEGs/files = 1/1")))
            << F.LbNum->text().toStdString();
        EXPECT_EQ(F.FileLS->model()->headerData(TFileListModel::ColOriginal, Qt::Horizontal),
                  QStringLiteral("Date taken"));
        EXPECT_EQ(FirstPanelLabel(F), "Date");

        // The messages, and the help page at its English part.
        F.MnShowHelp->trigger();
        EXPECT_EQ(Messages, std::vector<QString>{QStringLiteral(
                                "The help file is missing.\nPlease reinstall the program.")});
        WriteText(F.ProgramFolder + "/help/index.html", "<html></html>");
        F.MnShowHelp->trigger();
        ASSERT_FALSE(Opened.empty());
        EXPECT_EQ(Opened.back(), "file://" + F.ProgramFolder + "/help/index.html#en");
        std::filesystem::remove_all(F.ProgramFolder + "/help");
        TearDown();
        Messages.clear();
        Opened.clear();
    }
}

TEST_F(WindowLanguageTest, UnderJapaneseAndWithoutALocaleTheWindowIsAsDesigned) {
    struct Case {
        const char *LcAll, *LcMessages, *Lang;
    };
    const Case Cases[] = {
        {"ja_JP.UTF-8", nullptr, nullptr},
        {nullptr, "ja_JP.UTF-8", "en_US.UTF-8"},
        {nullptr, nullptr, "ja_JP.eucJP"},
        {nullptr, nullptr, nullptr},
        {"", "", ""},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(testing::Message()
                     << (C.LcAll ? C.LcAll : "-") << " " << (C.LcMessages ? C.LcMessages : "-")
                     << " " << (C.Lang ? C.Lang : "-"));
        const TLocaleEnv Env(C.LcAll, C.LcMessages, C.Lang);
        TForm1& F = StartWindow();
        EXPECT_EQ(WindowLanguage(), LangJapanese);
        EXPECT_EQ(F.Label6->text(),
                  QStringLiteral("デジカメ写真の日付情報を変更します(TIFF,RAWは処理できません)"));
        EXPECT_EQ(F.Label1->text(), QStringLiteral("Step1 写真が入ったフォルダを選択してください"));
        EXPECT_EQ(F.BtFolder->text(), QStringLiteral("デジカメ写真の格納フォルダを指定"));
        EXPECT_EQ(F.Label4->text(), QStringLiteral("Step2 変更するファイルを選択してください"));
        EXPECT_EQ(FindControl<QLabel>(F, "Label2")->text(),
                  QStringLiteral("Step3 新しい日時を指定してください"));
        EXPECT_EQ(FindControl<QRadioButton>(F, "RbShift")->text(), QStringLiteral("ずらす"));
        EXPECT_EQ(F.Label5->text(), QStringLiteral("Step4 \"日付を変更\"を押してください"));
        EXPECT_EQ(F.BtOk->text(), QStringLiteral("日付を変更 (1)"));
        EXPECT_EQ(F.BtCancel->text(), QStringLiteral("閉じる"));
        EXPECT_EQ(F.MnExif->title(), QStringLiteral("ファイル(&F)"));
        EXPECT_EQ(F.N1->text(), QStringLiteral("画像フォルダを開く(&O)"));
        EXPECT_EQ(F.MnHelp->title(), QStringLiteral("ヘルプ(&H)"));
        EXPECT_EQ(F.FileLS->model()->headerData(TFileListModel::ColOriginal, Qt::Horizontal),
                  QStringLiteral("作成日"));
        EXPECT_TRUE(F.LbNum->text().startsWith(QStringLiteral("EXIF JPEG数/ファイル数 = 1/1")));
        EXPECT_EQ(FirstPanelLabel(F), "撮影日付");
        WriteText(F.ProgramFolder + "/help/index.html", "<html></html>");
        F.MnShowHelp->trigger();
        EXPECT_EQ(Opened, std::vector<std::string>{F.ProgramFolder + "/help/index.html"});
        std::filesystem::remove_all(F.ProgramFolder + "/help");
        TearDown();
        Opened.clear();
    }
}

TEST_F(WindowLanguageTest, EnglishCaptionsFitWhereTheJapaneseOnesDo) {
    // Every caption of a button, a box or a one-line label gets the width
    // it asks for, in every way of step 3, and the controls together need
    // no more room than the window's design gives them (nothing scrolls
    // sideways at the designed width) or than the Japanese ones need. No
    // way needs a wider window than the one at start, which the window is
    // made to fit: none brings a sideways scroll bar or puts a control
    // past the window's right edge.
    std::map<std::string, QSize> JapaneseNeed;
    for (const char* Locale : {"ja_JP.UTF-8", "en_US.UTF-8"}) {
        SCOPED_TRACE(Locale);
        const TLocaleEnv Env(Locale, nullptr, nullptr);
        TForm1& F = StartWindow();
        const int StartWidth = F.ScrollBox->widget()->minimumSizeHint().width();
        const QWidget* Step = FindControl<QWidget>(F, "DateStep");
        const int StepHeight = Step->sizeHint().height();
        for (const char* Way : Ways) {
            SCOPED_TRACE(Way);
            ChooseWay(F, Way);
            QCoreApplication::processEvents();
            const QSize Need = F.ScrollBox->widget()->minimumSizeHint();
            if (WindowLanguage() == LangJapanese) {
                JapaneseNeed[Way] = Need;
            } else {
                EXPECT_LE(Need.width(), std::max(JapaneseNeed[Way].width(), 680));
                EXPECT_LE(Need.height(), JapaneseNeed[Way].height());
            }
            EXPECT_LE(Need.width(), StartWidth);
            // Nor a taller or a shorter step: the list above keeps its rows.
            EXPECT_EQ(Step->sizeHint().height(), StepHeight);
            EXPECT_FALSE(F.ScrollBox->horizontalScrollBar()->isVisible());
            EXPECT_EQ(PastTheRightEdge(F).join(QStringLiteral("; ")).toStdString(), "");
            for (const QWidget* W : F.findChildren<QWidget*>()) {
                if (!W->isVisible())
                    continue;
                const auto* L = qobject_cast<const QLabel*>(W);
                const bool Caption = qobject_cast<const QAbstractButton*>(W) != nullptr ||
                                     (L != nullptr && !L->wordWrap() && !L->text().isEmpty());
                if (!Caption || W == F.LbFileName)
                    continue;
                EXPECT_GE(W->width(), W->sizeHint().width())
                    << W->objectName().toStdString() << " "
                    << (L != nullptr ? L->text() : qobject_cast<const QAbstractButton*>(W)->text())
                           .toStdString();
            }
        }
        TearDown();
    }
}

TEST_F(WindowLanguageTest, ZoneNamesOfAnyLengthKeepTheZoneBoxesInTheWindow) {
    // "時間帯" names its two zones in Label3: the common names whole, the
    // two longest names of the database cut, and whole in the label's
    // tooltip. The boxes keep their place whatever they hold, inside the
    // window, and each opens a list as wide as its longest name.
    QString Longest[2];
    {
        const QFont Bold = [] {
            QFont B;
            B.setPixelSize(16);
            B.setBold(true);
            return B;
        }();
        const QFontMetrics M(Bold);
        for (const std::string& Zone : ZoneNames()) {
            const QString Name = QString::fromStdString(Zone);
            if (M.horizontalAdvance(Name) > M.horizontalAdvance(Longest[1]))
                Longest[1] = Name;
            if (M.horizontalAdvance(Longest[1]) > M.horizontalAdvance(Longest[0]))
                std::swap(Longest[0], Longest[1]);
        }
    }
    struct Case {
        QString From, To;
        bool Whole;
    };
    const Case Cases[] = {
        {QStringLiteral("Asia/Tokyo"), QStringLiteral("Europe/Berlin"), true},
        {Longest[0], Longest[1], false},
        {QStringLiteral("UTC"), QStringLiteral("Asia/Tokyo"), true},
    };
    for (const char* Locale : {"ja_JP.UTF-8", "en_US.UTF-8"}) {
        SCOPED_TRACE(Locale);
        const TLocaleEnv Env(Locale, nullptr, nullptr);
        TForm1& F = StartWindow();
        TStepControls S(F);
        const int StartWidth = F.ScrollBox->widget()->minimumSizeHint().width();
        std::optional<QRect> Boxes;
        for (const Case& C : Cases) {
            SCOPED_TRACE((C.From + QStringLiteral(" → ") + C.To).toStdString());
            S.ChooseZones(C.From, C.To);
            QCoreApplication::processEvents();
            const QString Text = C.From + QStringLiteral(" → ") + C.To;
            EXPECT_EQ(S.Label3->text(), Text);
            EXPECT_EQ(S.Label3->fontMetrics().horizontalAdvance(Text) <=
                          S.Label3->contentsRect().width(),
                      C.Whole);
            EXPECT_EQ(S.Label3->toolTip(), C.Whole ? QString() : Text);
            const QRect Now(S.ZoneBox->mapTo(&F, QPoint(0, 0)), S.ZoneBox->size());
            if (Boxes) {
                EXPECT_EQ(Now, *Boxes);
            }
            Boxes = Now;
            EXPECT_LE(F.ScrollBox->widget()->minimumSizeHint().width(), StartWidth);
            EXPECT_FALSE(F.ScrollBox->horizontalScrollBar()->isVisible());
            EXPECT_EQ(PastTheRightEdge(F).join(QStringLiteral("; ")).toStdString(), "");
            if (!C.Whole)
                SaveScreenshot(QStringLiteral("zones_longest_") + QString::fromLatin1(Locale) +
                               QStringLiteral(".png"));
        }
        for (QComboBox* Box : {S.CbFromZone, S.CbToZone}) {
            SCOPED_TRACE(Box->objectName().toStdString());
            Box->showPopup();
            QCoreApplication::processEvents();
            const QFontMetrics M(Box->view()->font());
            int Widest = 0;
            for (int I = 0; I < Box->count(); ++I)
                Widest = std::max(Widest, M.horizontalAdvance(Box->itemText(I)));
            EXPECT_GE(Box->view()->viewport()->width(), Widest);
            Box->hidePopup();
        }
        TearDown();
    }
}

TEST_F(WindowLanguageTest, TheTranslationIsFoundBesideTheProgramOrUnderShare) {
    const std::string Bin = Root.filePath("bin").toStdString();
    EXPECT_EQ(FindTranslation(Bin), "");
    const std::string Share =
        Root.filePath("share/datrelle/translations/datrelle_en.qm").toStdString();
    WriteText(Share, "not a translation");
    for (const std::string& Folder : {Bin, Bin + "/"}) {
        SCOPED_TRACE(Folder);
        EXPECT_EQ(FindTranslation(Folder), Share);
    }
    WriteText(Bin + "/translations/datrelle_en.qm", "not a translation");
    EXPECT_EQ(FindTranslation(Bin), Bin + "/translations/datrelle_en.qm");

    // A translation that cannot be loaded leaves the window in Japanese,
    // and so the words it takes from the core's tables too.
    EXPECT_EQ(SetWindowLanguage(LangEnglish, Bin), LangJapanese);
    EXPECT_EQ(WindowLanguage(), LangJapanese);
    EXPECT_EQ(SetWindowLanguage(LangEnglish, Root.filePath("nowhere").toStdString()), LangJapanese);
    EXPECT_EQ(SetWindowLanguage(LangEnglish, BuiltProgramFolder()), LangEnglish);
    EXPECT_EQ(QCoreApplication::translate("TForm1", "閉じる"), QStringLiteral("Close"));
    EXPECT_EQ(SetWindowLanguage(LangJapanese, BuiltProgramFolder()), LangJapanese);
    EXPECT_EQ(QCoreApplication::translate("TForm1", "閉じる"), QStringLiteral("閉じる"));
}
