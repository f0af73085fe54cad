// datrelle-cli info [--lang ja|en] [--all] [--media] [--video-time utc|local] FILE...
//
// For each file, the fifteen lines of the preview's information panel: the
// label, then the value line of the information text (": " and the value).
// Files are separated by a blank line. Without --lang the user's default
// language decides, as it does for the preview window. With --all the
// EXIF values of a photo without a thumbnail are shown as well. With
// --media a video (.mp4, .mov, .m4v, .3gp) shows the seven lines the
// preview shows for it: its dates (the movie header's, in the clock
// --video-time names), file size, pixel size, duration, maker and model.
//
// Exit status: 0 when every file was shown, 1 when a file does not exist
// (or is not a file; the others are still shown), 2 for usage errors.
#include "tools/cli/CliCommon.h"
#include "tools/cli/Commands.h"

#include "exif/QuickTimeDates.h"
#include "exif/UnitMsg.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const char* InfoUsage = "Usage: datrelle-cli info [--lang ja|en] [--all] [--media] "
                                  "[--video-time utc|local] FILE...\n";

int InfoUsageError(const std::string& Why) {
    std::fprintf(stderr, "datrelle-cli info: %s\n%s%s\n", Why.c_str(), InfoUsage, UsageHint);
    return 2;
}

// EXIF texts are raw bytes from the file. For a terminal or a pipe they
// become valid UTF-8: an invalid sequence and every control character (a
// line break or an escape sequence in a Make tag would break the line
// structure or drive the terminal) is replaced by U+FFFD.
std::string PrintableText(std::string_view S) {
    static constexpr std::string_view Replacement = "\xEF\xBF\xBD";
    std::string Out;
    Out.reserve(S.size());
    std::size_t I = 0;
    while (I < S.size()) {
        const auto C = static_cast<unsigned char>(S[I]);
        if (C < 0x20 || C == 0x7F) {
            Out += Replacement;
            ++I;
            continue;
        }
        if (C < 0x80) {
            Out += static_cast<char>(C);
            ++I;
            continue;
        }
        // Length and the smallest code point of a sequence by its lead byte.
        std::size_t Len = 0;
        char32_t Cp = 0, Min = 0;
        if (C >= 0xC2 && C <= 0xDF) {
            Len = 2;
            Cp = C & 0x1Fu;
            Min = 0x80;
        } else if (C >= 0xE0 && C <= 0xEF) {
            Len = 3;
            Cp = C & 0x0Fu;
            Min = 0x800;
        } else if (C >= 0xF0 && C <= 0xF4) {
            Len = 4;
            Cp = C & 0x07u;
            Min = 0x10000;
        }
        bool Valid = Len > 0 && I + Len <= S.size();
        for (std::size_t K = 1; Valid && K < Len; ++K) {
            const auto Next = static_cast<unsigned char>(S[I + K]);
            Valid = (Next & 0xC0u) == 0x80u;
            Cp = (Cp << 6) | (Next & 0x3Fu);
        }
        Valid = Valid && Cp >= Min && Cp <= 0x10FFFF && !(Cp >= 0xD800 && Cp <= 0xDFFF);
        if (Valid && Cp >= 0x80 && Cp < 0xA0) // C1 controls
            Valid = false;
        if (!Valid) {
            Out += Replacement;
            ++I;
            continue;
        }
        Out.append(S.substr(I, Len));
        I += Len;
    }
    return Out;
}

} // namespace

int RunInfo(int argc, char** argv) {
    // argv holds the arguments after "info".
    int Language = -1;
    TExifMode Mode = TExifMode::Thumbnail;
    bool Media = false;
    TVideoClock Clock = TVideoClock::Auto;
    std::vector<std::string> Files;
    bool Options = true;
    for (int I = 0; I < argc; ++I) {
        const std::string_view Arg = argv[I];
        if (Options && Arg == "--") {
            Options = false;
        } else if (Options && (Arg == "--help" || Arg == "-h")) {
            std::fputs(InfoUsage, stdout);
            return 0;
        } else if (Options && Arg == "--all") {
            Mode = TExifMode::AllExif;
        } else if (Options && Arg == "--media") {
            Media = true;
        } else if (Options && (Arg == "--video-time" || Arg.starts_with("--video-time="))) {
            std::string_view Value;
            if (Arg == "--video-time") {
                if (I + 1 >= argc)
                    return InfoUsageError("--video-time needs a value, utc or local");
                Value = argv[++I];
            } else {
                Value = Arg.substr(13);
            }
            if (Value == "utc")
                Clock = TVideoClock::Utc;
            else if (Value == "local")
                Clock = TVideoClock::Local;
            else
                return InfoUsageError("--video-time must be utc or local, not '" +
                                      std::string(Value) + "'");
        } else if (Options && (Arg == "--lang" || Arg.starts_with("--lang="))) {
            std::string_view Value;
            if (Arg == "--lang") {
                if (I + 1 >= argc)
                    return InfoUsageError("--lang needs a value, ja or en");
                Value = argv[++I];
            } else {
                Value = Arg.substr(7);
            }
            if (Value == "ja")
                Language = LangJapanese;
            else if (Value == "en")
                Language = LangEnglish;
            else
                return InfoUsageError("unknown language \"" + std::string(Value) + "\" (ja or en)");
        } else if (Options && Arg.size() > 1 && Arg[0] == '-') {
            return InfoUsageError("unknown option " + std::string(Arg));
        } else {
            Files.emplace_back(Arg);
        }
    }
    if (Files.empty())
        return InfoUsageError("no file given");

    // As the preview window does: the user's primary language number, which
    // the language setting reads as "automatic".
    SetMsgLanguage(Language >= 0 ? Language : UserDefaultLanguage());
    BuildInfoLists();
    const TInfoValues& Labels = InfoLabels();

    int Status = 0;
    bool First = true;
    for (const std::string& File : Files) {
        struct stat St {};
        if (::stat(File.c_str(), &St) != 0) {
            std::fprintf(stderr, "%s: %s\n", PrintableText(File).c_str(),
                         errno == ENOENT ? MissingPathWords : std::strerror(errno));
            Status = 1;
            continue;
        }
        if (!S_ISREG(St.st_mode)) {
            std::fprintf(stderr, "%s: not a file\n", PrintableText(File).c_str());
            Status = 1;
            continue;
        }
        std::string Out = First ? "" : "\n";
        First = false;
        if (Media && IsVideoPath(File)) {
            TVideoInfoValues Values;
            BuildVideoInfoValues(File, Clock, Values);
            for (std::size_t K = 0; K < Values.size(); ++K)
                Out += VideoInfoLabels()[K] + ": " + PrintableText(Values[K]) + "\n";
        } else {
            const TInfoValues Values = BuildInfoValues(File, Mode);
            for (std::size_t K = 0; K < Values.size(); ++K)
                Out += Labels[K] + ": " + PrintableText(Values[K]) + "\n";
        }
        std::fputs(Out.c_str(), stdout);
    }
    if (std::fflush(stdout) != 0)
        return 1;
    return Status;
}
