// datrelle-cli info: output format, languages, exit codes and usage errors,
// run as a user runs it (the built program, in a child process).
#include "exif/UnitMsg.h"
#include "tests/support/CorpusDir.h"
#include "tests/support/ExifJpegBuilder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The program beside this test's build: $DATRELLE_CLI, else
// <build>/tools/datrelle-cli next to <build>/tests/test_tools.
std::string CliPath() {
    // An empty variable counts as unset. The path is not checked here; SetUp does that.
    if (const char* Env = std::getenv("DATRELLE_CLI"); Env && *Env)
        return Env;
    std::error_code Ec;
    // The link is provided by Linux. If it cannot be read the result is an empty path, which SetUp
    // turns into a skip.
    const fs::path Self = fs::read_symlink("/proc/self/exe", Ec);
    if (Ec)
        return std::string();
    return (Self.parent_path().parent_path() / "tools" / "datrelle-cli").string();
}

// A file that cannot be opened gives an empty string, not an error. Binary mode keeps every byte
// as the program wrote it.
std::string ReadText(const fs::path& Path) {
    std::ifstream In(Path, std::ios::binary);
    std::ostringstream S;
    S << In.rdbuf();
    return S.str();
}

// Within single quotes the shell leaves everything alone except the quote itself, so each one
// closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string Quote(const std::string& S) {
    std::string Q = "'";
    for (const char C : S)
        Q += C == '\'' ? std::string("'\\''") : std::string(1, C);
    return Q + "'";
}

struct RunResult {
    // Stays -1 when the shell did not end normally, a value no test expects.
    int Exit = -1;
    std::string Out;
    std::string Err;
};

class CliInfoTest : public ::testing::Test {
protected:
    // A skip or a failed ASSERT here keeps the test body from running, but TearDown is still
    // called.
    void SetUp() override {
        Cli = CliPath();
        if (Cli.empty() || !fs::exists(Cli))
            GTEST_SKIP() << "datrelle-cli is not built (" << Cli
                         << "); build the datrelle-cli target";
        std::string Pattern = (fs::temp_directory_path() / "cliinfo.XXXXXX").string();
        ASSERT_NE(::mkdtemp(Pattern.data()), nullptr);
        // Set only once the folder exists, so TearDown sees either a real folder or an empty name
        // and removes nothing it did not make.
        Dir = Pattern;
    }
    void TearDown() override {
        std::error_code Ec;
        if (!Dir.empty())
            fs::remove_all(Dir, Ec);
    }

    // Runs "datrelle-cli info ARGS" with a clean locale environment plus Env
    // ("NAME=value" words).
    RunResult Run(const std::vector<std::string>& Args, const std::string& Env = "LC_ALL=C") {
        // The user's own locale variables are removed first, so the test gives the same result on
        // a Japanese and an English desktop. Env goes in unquoted so that the shell splits
        // "LC_MESSAGES=... LANG=..." into two settings; it must therefore be a literal without
        // special characters.
        std::string Cmd =
            "env -u LC_ALL -u LC_MESSAGES -u LC_TIME -u LANG " + Env + " " + Quote(Cli) + " info";
        for (const std::string& A : Args)
            Cmd += " " + Quote(A);
        // Each run overwrites these two files, which is why their text is copied into the result
        // before returning.
        const std::string OutPath = Dir + "/stdout", ErrPath = Dir + "/stderr";
        Cmd += " >" + Quote(OutPath) + " 2>" + Quote(ErrPath);
        RunResult R;
        const int Status = std::system(Cmd.c_str());
        R.Exit = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
        R.Out = ReadText(OutPath);
        R.Err = ReadText(ErrPath);
        return R;
    }

    // Returns a path, so it cannot use ASSERT; after a failed write the test goes on and fails
    // again at its own checks.
    std::string Photo(const std::string& Name, const ExifJpegBuilder& B) {
        const std::string Path = Dir + "/" + Name;
        EXPECT_TRUE(B.WriteFile(Path));
        return Path;
    }

    std::string Cli;
    std::string Dir;
};

// The expected blocks below spell out these values, so a change here must be made there too.
// Rationals are numerator and denominator: 28/10 prints as F2.8, 63/10 as 6.3 and -3/10 as -0.3.
// The midnight DateTime prints as a date without a time. Flash 0x19 has its lowest bit set, which
// means fired, and prints as ON.
ExifJpegBuilder CameraPhoto() {
    ExifJpegBuilder B;
    B.DateTimeOriginal = "2021:03:04 12:34:56";
    B.DateTime = "2021:03:05 00:00:00";
    B.SubSecTime = "05";
    B.Orientation = 6;
    B.Make = "DATRELLE";
    B.Model = "Test Camera";
    B.Tags = {
        ExifTag::Rational(ExifDir::Exif, 0x829A, 1, 250),
        ExifTag::Rational(ExifDir::Exif, 0x829D, 28, 10),
        ExifTag::Short(ExifDir::Exif, 0x8822, {2}),
        ExifTag::Short(ExifDir::Exif, 0x8827, {200}),
        ExifTag::SRational(ExifDir::Exif, 0x9204, -3, 10),
        ExifTag::Short(ExifDir::Exif, 0x9207, {6}),
        ExifTag::Short(ExifDir::Exif, 0x9209, {0x19}),
        ExifTag::Rational(ExifDir::Exif, 0x920A, 63, 10),
        ExifTag::Short(ExifDir::Exif, 0xA002, {640}),
        ExifTag::Short(ExifDir::Exif, 0xA003, {480}),
    };
    return B;
}

// The size is taken from the file on disk, so tests need not know how large the builder's JPEG is.
// The text comes from the project's own formatter, so these tests check that the right size is
// shown, not how it is worded.
std::string SizeLine(const std::string& Path, const char* Label) {
    return std::string(Label) + ": " +
           FileSizeText(static_cast<std::int32_t>(fs::file_size(Path))) + "\n";
}

} // namespace

TEST_F(CliInfoTest, PrintsTheFifteenLinesInEnglish) {
    const std::string P = Photo("a.jpg", CameraPhoto());
    const RunResult R = Run({"--lang", "en", P});
    EXPECT_EQ(R.Exit, 0) << R.Err;
    EXPECT_EQ(R.Err, "");
    EXPECT_EQ(R.Out, "Date: 2021/03/04 12:34:56.5\n"
                     "Updated: 2021/03/05\n" +
                         SizeLine(P, "File Size") +
                         "Size: 640 x 480\n"
                         "Rotation: 90deg(clockwise).\n"
                         "Shutter Speed: 1/250 sec.\n"
                         "Aperture: F2.8\n"
                         "Exposure Bias: -0.3\n"
                         "Exposure Program: Program AE\n"
                         "Metering: Partial\n"
                         "Focal Length: 6.3\n"
                         "ISO: 200\n"
                         "Flash: ON\n"
                         "Maker: DATRELLE\n"
                         "Model: Test Camera\n");
}

TEST_F(CliInfoTest, WithAllAPhotoWithoutAThumbnailGivesItsExifValues) {
    ExifJpegBuilder B = CameraPhoto();
    // Without --all such a photo still exits with 0, but its maker prints as NA although the tag
    // is in the file.
    B.WithThumbnail = false;
    const std::string P = Photo("nothumb.jpg", B);
    const RunResult Thumb = Run({"--lang", "en", P});
    EXPECT_EQ(Thumb.Exit, 0) << Thumb.Err;
    EXPECT_NE(Thumb.Out.find("Maker: NA\n"), std::string::npos) << Thumb.Out;
    const RunResult All = Run({"--lang", "en", "--all", P});
    EXPECT_EQ(All.Exit, 0) << All.Err;
    // The same lines as for the photo with a thumbnail.
    const std::string With = Photo("a.jpg", CameraPhoto());
    std::string Expected = Run({"--lang", "en", With}).Out;
    const std::string Size = SizeLine(With, "File Size");
    // The two files differ in length, so the size line is swapped before comparing. If the line
    // were not found, replace would throw and the test would fail.
    Expected.replace(Expected.find(Size), Size.size(), SizeLine(P, "File Size"));
    EXPECT_EQ(All.Out, Expected);
}

TEST_F(CliInfoTest, PrintsJapaneseLabelsAndNames) {
    const std::string P = Photo("a.jpg", CameraPhoto());
    // Uses the joined form --lang=ja, while the English tests pass the value as a separate
    // argument; between them both spellings are covered.
    const RunResult R = Run({"--lang=ja", P});
    EXPECT_EQ(R.Exit, 0) << R.Err;
    EXPECT_EQ(R.Out, "撮影日付: 2021/03/04 12:34:56.5\n"
                     "更新日付: 2021/03/05\n" +
                         SizeLine(P, "ファイルサイズ") +
                         "大きさ: 640 x 480\n"
                         "回転: 90度\n"
                         "シャッター速度: 1/250 sec.\n"
                         "F値: F2.8\n"
                         "露出補正: -0.3\n"
                         "露光モード: プログラムAE\n"
                         "測光モード: 部分測光\n"
                         "焦点距離: 6.3\n"
                         "ISO値: 200\n"
                         "フラッシュ: ON\n"
                         "メーカ: DATRELLE\n"
                         "モデル: Test Camera\n");
}

TEST_F(CliInfoTest, WithoutLangTheUsersLocaleDecides) {
    const std::string P = Photo("a.jpg", CameraPhoto());
    struct Case {
        const char* Env;
        const char* FirstLabel;
    };
    // LC_MESSAGES wins over LANG, as the third row shows with the two set against each other. A
    // language that is neither Japanese nor English falls back to English.
    const Case Cases[] = {
        {"LC_ALL=ja_JP.UTF-8", "撮影日付: "},
        {"LANG=ja_JP.UTF-8", "撮影日付: "},
        {"LC_MESSAGES=ja_JP.UTF-8 LANG=en_US.UTF-8", "撮影日付: "},
        {"LANG=en_US.UTF-8", "Date: "},
        {"LC_ALL=C", "Date: "},
        {"LC_ALL=de_DE.UTF-8", "Date: "},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Env);
        const RunResult R = Run({P}, C.Env);
        EXPECT_EQ(R.Exit, 0) << R.Err;
        // Compares as many bytes as the label has, not characters: the Japanese one is four
        // characters of three bytes each plus a colon and a space, 14 in all.
        EXPECT_EQ(R.Out.substr(0, std::string(C.FirstLabel).size()), C.FirstLabel);
    }
}

TEST_F(CliInfoTest, FilesAreSeparatedByABlankLine) {
    const std::string A = Photo("a.jpg", CameraPhoto());
    const std::string Plain = Dir + "/plain.jpg";
    ASSERT_TRUE(WriteBytes(Plain, MakePlainJpeg()));
    const RunResult R = Run({"--lang", "en", A, Plain});
    EXPECT_EQ(R.Exit, 0) << R.Err;
    const std::size_t Blank = R.Out.find("\n\n");
    ASSERT_NE(Blank, std::string::npos);
    // The blank line stands only between blocks. Another one would mean a separator after the last
    // file as well.
    EXPECT_EQ(R.Out.find("\n\n", Blank + 1), std::string::npos);
    const std::string Second = R.Out.substr(Blank + 2);
    EXPECT_EQ(std::count(Second.begin(), Second.end(), '\n'), 15);
    // Covers the last twelve of the fifteen lines; the dates and the file size before them are not
    // compared.
    EXPECT_NE(Second.find("\nSize: 0 x 0\nRotation: None\nShutter Speed: NA\nAperture: FN/A\n"
                          "Exposure Bias: NA\nExposure Program: NA (0)\nMetering: NA (0)\n"
                          "Focal Length: N/A\nISO: NA\nFlash: NA\nMaker: NA\nModel: NA\n"),
              std::string::npos)
        << Second;
}

TEST_F(CliInfoTest, ExitCodesAndUsageErrors) {
    const std::string A = Photo("a.jpg", CameraPhoto());
    struct Case {
        std::vector<std::string> Args;
        int Exit;
        bool PrintsA; // the good file's block is on standard output
        const char* ErrPart;
    };
    // Exit 2 is a usage error, and nothing is printed even when a good file was also named. Exit 1
    // means that one file failed while the other was still printed, whichever came first. After
    // "--" the next word is taken as a file.
    const Case Cases[] = {
        {{}, 2, false, "no file given"},
        {{"--lang", "fr", A}, 2, false, "unknown language"},
        {{A, "--lang"}, 2, false, "--lang needs a value"},
        {{"--verbose", A}, 2, false, "unknown option --verbose"},
        {{"--lang", "en", Dir + "/missing.jpg", A}, 1, true, "missing.jpg: no such file or folder"},
        {{"--lang", "en", A, Dir}, 1, true, ": not a file"},
        {{"--lang", "en", "--", A}, 0, true, ""},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.Args.size() << " args, " << C.ErrPart);
        const RunResult R = Run(C.Args);
        EXPECT_EQ(R.Exit, C.Exit) << R.Err;
        EXPECT_NE(R.Err.find(C.ErrPart), std::string::npos) << R.Err;
        // The output must begin with the block itself, so a missing file named first may not leave
        // a blank line before it.
        EXPECT_EQ(R.Out.starts_with("Date: "), C.PrintsA) << R.Out;
        if (C.Exit == 2) {
            EXPECT_NE(R.Err.find("Usage: datrelle-cli info"), std::string::npos);
        }
    }
}

TEST_F(CliInfoTest, ControlBytesAndInvalidUtf8InTagsDoNotReachTheTerminal) {
    ExifJpegBuilder B = CameraPhoto();
    // An escape sequence that clears the screen, then a line break and a forged Maker line.
    B.Make = "Evil\x1B[2J\r\nMaker: fake";
    // Neither byte is valid UTF-8 here: 0xFF never is, and 0xC3 opens a two-byte character but a
    // space follows.
    B.Model = "Bad \xFF\xC3 model";
    const std::string P = Photo("evil.jpg", B);
    const RunResult R = Run({"--lang", "en", P});
    EXPECT_EQ(R.Exit, 0) << R.Err;
    // A line break let through would make this sixteen or more.
    EXPECT_EQ(std::count(R.Out.begin(), R.Out.end(), '\n'), 15);
    EXPECT_EQ(R.Out.find('\x1B'), std::string::npos);
    // The escape, the carriage return and the newline each become one replacement character,
    // U+FFFD, which is EF BF BD in UTF-8. The forged text stays on the real Maker line.
    EXPECT_NE(R.Out.find("Maker: Evil\xEF\xBF\xBD[2J\xEF\xBF\xBD\xEF\xBF\xBDMaker: fake\n"),
              std::string::npos)
        << R.Out;
    EXPECT_NE(R.Out.find("Model: Bad \xEF\xBF\xBD\xEF\xBF\xBD model\n"), std::string::npos)
        << R.Out;
}

// Real-camera samples, when the shared corpus is there: every file gives
// fifteen lines and exit 0.
TEST_F(CliInfoTest, CorpusSamplesGiveFifteenLinesEach) {
    const fs::path Corpus = CorpusDir();
    std::error_code Ec;
    if (!fs::is_directory(Corpus, Ec))
        GTEST_SKIP() << "no sample corpus";
    std::vector<std::string> Files;
    for (const auto& E : fs::directory_iterator(Corpus, Ec))
        if (E.path().extension() == ".jpg")
            Files.push_back(E.path().string());
    // A directory walk has no fixed order; sorting gives the same command on every run.
    std::sort(Files.begin(), Files.end());
    // With no files the program would report a usage error, and the count below would wrap round,
    // since 0 * 16 - 1 is computed without a sign.
    ASSERT_FALSE(Files.empty());
    std::vector<std::string> Args = {"--lang", "en"};
    Args.insert(Args.end(), Files.begin(), Files.end());
    const RunResult R = Run(Args);
    EXPECT_EQ(R.Exit, 0) << R.Err;
    // Fifteen lines for each file and one blank line between neighbours: three files give 45 + 2 =
    // 47, which is 3 * 16 - 1.
    EXPECT_EQ(static_cast<std::size_t>(std::count(R.Out.begin(), R.Out.end(), '\n')),
              Files.size() * 16 - 1);
}
