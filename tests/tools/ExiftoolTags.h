// exiftool as the tests' independent judge: its output captured, the date
// and time tags of every file of a folder, and a date-time it prints as
// seconds to compare two of them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

inline std::string Capture(const std::string& Command) {
    FILE* Pipe = ::popen(Command.c_str(), "r");
    std::string Out;
    if (Pipe == nullptr)
        return Out;
    char Chunk[4096];
    for (std::size_t N; (N = std::fread(Chunk, 1, sizeof Chunk, Pipe)) > 0;)
        Out.append(Chunk, N);
    ::pclose(Pipe);
    return Out;
}

// FILE name -> "[Group] Tag" -> value: every date and time tag exiftool
// reads in the files of Folder (Options before the folder, as "-ext jpg").
using TTags = std::map<std::string, std::map<std::string, std::string>>;
inline TTags DateTags(const std::string& Folder, const std::string& Options = "") {
    TTags Out;
    // Several files: each one's tags follow a "======== PATH" line.
    std::istringstream Lines(
        Capture("exiftool -m -a -G1 -s -r " + Options + " -time:all '" + Folder + "' 2>/dev/null"));
    std::string File;
    for (std::string Line; std::getline(Lines, Line);) {
        if (Line.rfind("======== ", 0) == 0) {
            File = Line.substr(9);
            continue;
        }
        const std::size_t Colon = Line.find(": ");
        if (Line.empty() || Line[0] != '[' || Colon == std::string::npos || File.empty())
            continue;
        std::string Key = Line.substr(0, Colon);
        while (!Key.empty() && Key.back() == ' ')
            Key.pop_back();
        Out[std::filesystem::path(File).filename().string()][Key] = Line.substr(Colon + 2);
    }
    return Out;
}

// A date with its time to the second, as exiftool prints it ("2019:06:15
// 10:20:30", a fraction and zone may follow): seconds since the epoch (as
// UTC, to compare two of them), or false.
inline bool Seconds(const std::string& V, std::int64_t& S) {
    std::tm T{};
    if (V.size() < 19 || std::sscanf(V.c_str(), "%4d:%2d:%2d %2d:%2d:%2d", &T.tm_year, &T.tm_mon,
                                     &T.tm_mday, &T.tm_hour, &T.tm_min, &T.tm_sec) != 6)
        return false;
    T.tm_year -= 1900;
    T.tm_mon -= 1;
    S = std::int64_t(::timegm(&T));
    return true;
}
