// The main window's settings: the photo folder, the search depth and
// whether a scan lists every EXIF JPEG, remembered between runs in a small
// INI file, and the web page address.
//
// The file, as this program writes it (CR LF line ends):
//
//   [setting]
//   PictFolder=/home/user/Pictures/2024/
//   SearchLevel=1
//   ShowAll=0
//   CameraColumn=1
//   FileTime=keep
//
// FileTime is what a write leaves as each photo's file time (now, keep or
// photo, as datrelle-cli's --mtime); CameraColumn whether the list shows
// its camera column; both (and ExifOnly) are written once they were set
// otherwise than by default. The file is saved whenever a setting
// changes, not only when the window closes.
//
// ExifOnly and Media (the File menu's items of those names, 1 for checked)
// are written only once they were set, so a file of the defaults keeps the
// lines above.
// It lives in the per-user configuration folder, never in the shared
// temporary folder where any user could plant or read it. The depth is
// taken, used and saved within the spin edit's range 1-20, whatever the
// file says. A file that cannot be read (or is over MaxIniFileSize) is
// reported once, at start; the defaults are used and the file is never
// rewritten. A file that is a symbolic link is saved where the link leads.
// A "WebPage" key in the same section, when present, names the maker's
// page; the program reads it and never writes it.
#include "app/Unit1.h"

#include "app/DateStep.h"
#include "controls/qt/WinSpinEdit.h"
#include "util/MacIni.h"
#include "util/MyFileUty.h"

#include <QAction>
#include <QMenu>
#include <QTimer>
#include <QTreeView>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

std::string TForm1::IniFileName() const {
    const std::string Home = UserConfigHome();
    if (Home.empty())
        return IncludeTrailingPathDelimiter(ProgramFolder) + SettingsFileName;
    return AppendSubDir(Home, SettingsFolderName) + SettingsFileName;
}

int TForm1::SearchDepth() {
    return int(SearchLevel->ClampValue(SearchLevel->Value()));
}

void TForm1::LoadSettings() {
    const std::string Name = IniFileName();
    TMacIni Ini(Name);
    FPictFolder = Ini.ReadString("Setting", "PictFolder", GetSpecialFolderDir("My Pictures"));
    // 999 would search 26 levels deep and -5 nothing at all.
    SearchLevel->SetValue(SearchLevel->ClampValue(Ini.ReadInteger("Setting", "SearchLevel", 1)));
    // Any value but 1 lists photos with a thumbnail only.
    MnShowAll->setChecked(Ini.ReadInteger("Setting", "ShowAll", 0) == 1);
    FileLS->setColumnHidden(TFileListModel::ColCamera,
                            Ini.ReadInteger("Setting", "CameraColumn", 0) != 1);
    TMtimePolicy Mtime = TMtimePolicy::Now;
    if (!ParseMtimePolicy(Ini.ReadString("Setting", "FileTime", "now"), Mtime))
        Mtime = TMtimePolicy::Now;
    DateStep->SetMtime(Mtime);
    MnExifOnly->setChecked(Ini.ReadInteger("Setting", "ExifOnly", 0) == 1);
    MnMedia->setChecked(Ini.ReadInteger("Setting", "Media", 0) == 1);
    const std::string Clock = Ini.ReadString("Setting", "VideoTime", "auto");
    SetVideoClock(Clock == "utc"     ? TVideoClock::Utc
                  : Clock == "local" ? TVideoClock::Local
                                     : TVideoClock::Auto);
    FWebPage = Ini.ReadString("Setting", "WebPage", "");
    FSettingsUnreadable = Ini.LoadFailed();
    if (!FSettingsUnreadable)
        return;
    std::string Text = tr("設定ファイルを読み込めないため、既定の設定を使います。").toStdString();
    Text += '\r';
    Text += Name;
    Text += '\r';
    if (Ini.LoadError() == EFBIG)
        Text += tr("(1 MiBを超えるファイルは設定ファイルとして読みません)").toStdString();
    else
        Text += std::strerror(Ini.LoadError());
    Text += '\r';
    Text += tr("このファイルは書き換えません。").toStdString();
    // Said once the window is up (the window is still being made here).
    QTimer::singleShot(0, this, [this, Text] { ShowMessage(DisplayText(Text)); });
}

void TForm1::SettingsChanged() {
    std::string Error;
    if (SaveSettings(Error) || FSettingsErrorShown)
        return;
    FSettingsErrorShown = true;
    ShowMessage(DisplayText(Error));
}

bool TForm1::SaveSettings(std::string& Error) {
    // Reported at start already; a file that could not be read keeps its
    // contents, and saying so again on close would only repeat it.
    if (FSettingsUnreadable)
        return true;
    const std::string Name = IniFileName();
    std::error_code Ec;
    std::filesystem::create_directories(std::filesystem::path(Name).parent_path(), Ec);

    TMacIni Ini(Name);
    Ini.WriteString("Setting", "PictFolder", FPictFolder);
    Ini.WriteInteger("Setting", "SearchLevel", SearchDepth());
    Ini.WriteInteger("Setting", "ShowAll", MnShowAll->isChecked() ? 1 : 0);
    // These are written once they were ever set: a settings file of the
    // defaults keeps its lines as they were.
    if (CameraColumnShown() || Ini.FindEntry("Setting", "CameraColumn") != nullptr)
        Ini.WriteInteger("Setting", "CameraColumn", CameraColumnShown() ? 1 : 0);
    if (DateStep->Mtime() != TMtimePolicy::Now || Ini.FindEntry("Setting", "FileTime") != nullptr)
        Ini.WriteString("Setting", "FileTime", MtimePolicyName(DateStep->Mtime()));
    if (MnExifOnly->isChecked() || Ini.FindEntry("Setting", "ExifOnly") != nullptr)
        Ini.WriteInteger("Setting", "ExifOnly", MnExifOnly->isChecked() ? 1 : 0);
    if (MnMedia->isChecked() || Ini.FindEntry("Setting", "Media") != nullptr)
        Ini.WriteInteger("Setting", "Media", MnMedia->isChecked() ? 1 : 0);
    if (VideoClock() != TVideoClock::Auto || Ini.FindEntry("Setting", "VideoTime") != nullptr)
        Ini.WriteString("Setting", "VideoTime",
                        VideoClock() == TVideoClock::Utc     ? "utc"
                        : VideoClock() == TVideoClock::Local ? "local"
                                                             : "auto");
    // A new file goes to a temporary name in the same folder and replaces
    // the old one by rename, so a crash never leaves half a settings file.
    errno = 0;
    if (Ini.UpdateFile())
        return true;
    const int Code = errno;
    // Appended piece by piece: GCC 12 warns (-Wrestrict, a false alarm)
    // about "\r" + std::string(...) in an optimised build.
    Error = tr("設定ファイルを保存できませんでした。").toStdString();
    Error += '\r';
    Error += Name;
    if (Ini.LoadFailed()) {
        Error += '\r';
        Error += tr("(読み込めないファイルは置き換えません)").toStdString();
    } else if (Code != 0) {
        Error += '\r';
        Error += std::strerror(Code);
    }
    return false;
}

TVideoClock TForm1::VideoClock() const {
    for (const QAction* A : MnVideoTime->actions())
        if (A->isChecked())
            return TVideoClock(A->data().toInt());
    return TVideoClock::Auto;
}

void TForm1::SetVideoClock(TVideoClock Clock) {
    for (QAction* A : MnVideoTime->actions())
        A->setChecked(TVideoClock(A->data().toInt()) == Clock);
}
