/*
 * Finds the JSON file that belongs to a photo and takes the moment of photoTakenTime.timestamp
 * from it. SidecarCandidates lists the possible names in order of preference, and
 * ReadTakeoutSidecar settles on the first that is a regular file: whatever comes of reading that
 * one is the answer, and later names are not tried. The text is read whole, up to a fixed size,
 * and handed to TReader. TReader checks the syntax to the last byte while noting the timestamp, so
 * a status of Found also means that the entire text was well-formed.
 */
#include "exif/TakeoutSidecar.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t MaxSidecarName = 51; // characters, ".json" included
constexpr std::int64_t MaxSidecarBytes = 1 << 20;
constexpr std::int64_t MaxTimestamp = 253402300799; // 9999-12-31 23:59:59 UTC
// Value, Object and Array call each other, so this limit bounds the stack that a deeply nested
// text can use. The outermost object has depth 0; a value at depth 65 makes the text Malformed.
constexpr int MaxDepth = 64;

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so a character of three bytes
// counts once.
std::size_t CodePoints(std::string_view S) {
    return std::size_t(std::count_if(
        S.begin(), S.end(), [](char C) { return (static_cast<unsigned char>(C) & 0xC0) != 0x80; }));
}

// The first N code points of S.
std::string CutTo(std::string_view S, std::size_t N) {
    std::size_t Seen = 0, I = 0;
    for (; I < S.size(); ++I) {
        // The loop stops at the byte that starts character N + 1, so the last character kept has
        // all its bytes. With N = 2 and characters of three bytes it stops at byte 6.
        if ((static_cast<unsigned char>(S[I]) & 0xC0) != 0x80 && Seen++ == N)
            break;
    }
    return std::string(S.substr(0, I));
}

// ---- The JSON reader -------------------------------------------------------
// Checks a whole text and keeps photoTakenTime.timestamp as it goes.

class TReader {
public:
    // Holds a view, so the text must outlive the reader. The position and the flags are not reset,
    // so one reader serves one Run.
    explicit TReader(std::string_view Text) : T(Text) {}

    // Syntax is judged before the timestamp: a text with a good timestamp but something other than
    // blanks after its closing brace is Malformed. Seconds is written only for Found.
    TSidecarStatus Run(std::int64_t& Seconds) {
        Blanks();
        if (P >= T.size() || T[P] != '{' || !Value(0, TWant::Top))
            return TSidecarStatus::Malformed;
        Blanks();
        if (P != T.size())
            return TSidecarStatus::Malformed;
        if (!FoundStamp)
            return TSidecarStatus::NoTakenTime;
        // The stamp may be a JSON string or a number, but must be digits alone, so a sign, a
        // fraction or an exponent gives BadTimestamp. Twelve digits are enough for MaxTimestamp
        // and keep the sum below far from overflowing 64 bits.
        if (!StampScalar || Stamp.empty() || Stamp.size() > 12 ||
            !std::all_of(Stamp.begin(), Stamp.end(), [](char C) { return C >= '0' && C <= '9'; }))
            return TSidecarStatus::BadTimestamp;
        std::int64_t V = 0;
        for (const char C : Stamp)
            V = V * 10 + (C - '0');
        if (V > MaxTimestamp)
            return TSidecarStatus::BadTimestamp;
        Seconds = V;
        return TSidecarStatus::Found;
    }

private:
    // Tells a value what it is to its parent: the outermost object, its photoTakenTime object, or
    // the timestamp in that. Everything else is None, so a "timestamp" under another key is
    // checked for syntax but not kept.
    enum class TWant { None, Top, Taken, Stamp };

    void Blanks() {
        while (P < T.size() && (T[P] == ' ' || T[P] == '\t' || T[P] == '\n' || T[P] == '\r'))
            ++P;
    }

    // Leaves P in place on a mismatch, so that Value can try one word after another. What follows
    // the word is left to the caller: "truex" fails where a comma or a closing bracket is due.
    bool Literal(std::string_view Word) {
        if (T.substr(P, Word.size()) != Word)
            return false;
        P += Word.size();
        return true;
    }

    static int Hex(char C) {
        if (C >= '0' && C <= '9')
            return C - '0';
        if (C >= 'a' && C <= 'f')
            return C - 'a' + 10;
        if (C >= 'A' && C <= 'F')
            return C - 'A' + 10;
        return -1;
    }

    // P may have moved when this fails; the failure ends the whole read, so nothing goes back.
    bool Hex4(unsigned& U) {
        if (P + 4 > T.size())
            return false;
        U = 0;
        for (int I = 0; I < 4; ++I) {
            const int H = Hex(T[P++]);
            if (H < 0)
                return false;
            U = U * 16 + unsigned(H);
        }
        return true;
    }

    // Expects a code point up to 0x10FFFF, which is the highest that a surrogate pair yields in
    // String. As an example, 0xE9 becomes the bytes C3 A9.
    static void Utf8(unsigned U, std::string& Out) {
        if (U < 0x80) {
            Out += char(U);
        } else if (U < 0x800) {
            Out += char(0xC0 | (U >> 6));
            Out += char(0x80 | (U & 0x3F));
        } else if (U < 0x10000) {
            Out += char(0xE0 | (U >> 12));
            Out += char(0x80 | ((U >> 6) & 0x3F));
            Out += char(0x80 | (U & 0x3F));
        } else {
            Out += char(0xF0 | (U >> 18));
            Out += char(0x80 | ((U >> 12) & 0x3F));
            Out += char(0x80 | ((U >> 6) & 0x3F));
            Out += char(0x80 | (U & 0x3F));
        }
    }

    // A string at P (its opening quote); its decoded text into Out.
    bool String(std::string& Out) {
        Out.clear();
        if (P >= T.size() || T[P] != '"')
            return false;
        ++P;
        while (P < T.size()) {
            const char C = T[P++];
            if (C == '"')
                return true;
            // The cast matters where char is signed: without it the bytes of UTF-8 text would be
            // negative and be refused as control characters.
            if (static_cast<unsigned char>(C) < 0x20)
                return false;
            if (C != '\\') {
                Out += C;
                continue;
            }
            if (P >= T.size())
                return false;
            const char E = T[P++];
            switch (E) {
            case '"':
            case '\\':
            case '/':
                Out += E;
                break;
            case 'b':
                Out += '\b';
                break;
            case 'f':
                Out += '\f';
                break;
            case 'n':
                Out += '\n';
                break;
            case 'r':
                Out += '\r';
                break;
            case 't':
                Out += '\t';
                break;
            case 'u': {
                unsigned U = 0;
                if (!Hex4(U))
                    return false;
                // A high surrogate counts only with a low one right after it. For D83D DE00 the
                // sum is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A low surrogate on its own is
                // refused below.
                if (U >= 0xD800 && U < 0xDC00) {
                    unsigned Low = 0;
                    if (!Literal("\\u") || !Hex4(Low) || Low < 0xDC00 || Low >= 0xE000)
                        return false;
                    U = 0x10000 + ((U - 0xD800) << 10) + (Low - 0xDC00);
                } else if (U >= 0xDC00 && U < 0xE000) {
                    return false;
                }
                Utf8(U, Out);
                break;
            }
            default:
                return false;
            }
        }
        return false;
    }

    bool Digits() {
        const std::size_t Start = P;
        while (P < T.size() && T[P] >= '0' && T[P] <= '9')
            ++P;
        return P > Start;
    }

    bool Number() {
        if (P < T.size() && T[P] == '-')
            ++P;
        // A leading zero stands alone, as JSON demands: of "012" only "0" is taken, and the caller
        // then fails on the "1".
        if (P < T.size() && T[P] == '0')
            ++P;
        else if (!Digits())
            return false;
        if (P < T.size() && T[P] == '.') {
            ++P;
            if (!Digits())
                return false;
        }
        if (P < T.size() && (T[P] == 'e' || T[P] == 'E')) {
            ++P;
            if (P < T.size() && (T[P] == '+' || T[P] == '-'))
                ++P;
            if (!Digits())
                return false;
        }
        return true;
    }

    // P must stand on the first character of the value, blanks already skipped. On success P is
    // just past the value.
    bool Value(int Depth, TWant Want) {
        if (Depth > MaxDepth || P >= T.size())
            return false;
        const char C = T[P];
        // Set before the kind of value is known. A timestamp that is null, true, an object or an
        // array thus leaves StampScalar false and ends as BadTimestamp, not as NoTakenTime.
        if (Want == TWant::Stamp)
            FoundStamp = true;
        if (C == '{')
            return Object(Depth, Want);
        if (C == '[')
            return Array(Depth);
        if (C == '"') {
            std::string S;
            if (!String(S))
                return false;
            if (Want == TWant::Stamp) {
                Stamp = std::move(S);
                StampScalar = true;
            }
            return true;
        }
        if (C == '-' || (C >= '0' && C <= '9')) {
            const std::size_t Start = P;
            if (!Number())
                return false;
            if (Want == TWant::Stamp) {
                Stamp = std::string(T.substr(Start, P - Start));
                StampScalar = true;
            }
            return true;
        }
        return Literal("true") || Literal("false") || Literal("null");
    }

    bool Object(int Depth, TWant Want) {
        ++P; // '{'
        Blanks();
        if (P < T.size() && T[P] == '}') {
            ++P;
            return true;
        }
        std::string Key;
        while (true) {
            Blanks();
            if (!String(Key))
                return false;
            Blanks();
            if (P >= T.size() || T[P++] != ':')
                return false;
            Blanks();
            TWant Next = TWant::None;
            // The first photoTakenTime counts and later ones are only checked for syntax.
            // SeenTaken is set even if its value turns out not to be an object, so a second one
            // cannot take its place.
            if (Want == TWant::Top && Key == "photoTakenTime" && !SeenTaken) {
                SeenTaken = true;
                Next = TWant::Taken;
            } else if (Want == TWant::Taken && Key == "timestamp" && !FoundStamp) {
                Next = TWant::Stamp;
            }
            // Only an object holds the timestamp.
            if (Next == TWant::Taken && (P >= T.size() || T[P] != '{'))
                Next = TWant::None;
            if (!Value(Depth + 1, Next))
                return false;
            Blanks();
            if (P >= T.size())
                return false;
            const char C = T[P++];
            if (C == '}')
                return true;
            // After a comma the loop asks for another key, so a trailing comma as in {"a":1,} is
            // malformed.
            if (C != ',')
                return false;
        }
    }

    // Elements are read with None, so a photoTakenTime inside an array is not taken.
    bool Array(int Depth) {
        ++P; // '['
        Blanks();
        if (P < T.size() && T[P] == ']') {
            ++P;
            return true;
        }
        while (true) {
            Blanks();
            if (!Value(Depth + 1, TWant::None))
                return false;
            Blanks();
            if (P >= T.size())
                return false;
            const char C = T[P++];
            if (C == ']')
                return true;
            if (C != ',')
                return false;
        }
    }

    std::string_view T;
    std::size_t P = 0;
    bool SeenTaken = false;
    bool FoundStamp = false;
    bool StampScalar = false;
    std::string Stamp;
};

bool IsRegularFile(const std::string& Path) {
    struct stat St {};
    // stat follows symbolic links, so a link to a regular file counts. A stat that fails for
    // whatever reason reads as no such file.
    return ::stat(Path.c_str(), &St) == 0 && S_ISREG(St.st_mode);
}

} // namespace

// For IMG_1(1).jpg the list is IMG_1.jpg.supplemental-metadata(1).json, IMG_1.jpg(1).json,
// IMG_1(1).json, IMG_1(1).jpg.supplemental-metadata.json and IMG_1(1).jpg.json, each with the
// photo's folder in front. Only names are made here; the disk is not touched.
std::vector<std::string> SidecarCandidates(std::string_view Path) {
    const std::size_t Slash = Path.rfind('/');
    const std::string Dir(Slash == std::string_view::npos ? std::string_view()
                                                          : Path.substr(0, Slash + 1));
    const std::string_view Name = Slash == std::string_view::npos ? Path : Path.substr(Slash + 1);
    std::vector<std::string> Out;
    if (Name.empty())
        return Out;
    // The photo's name as the export knew it: without the "(1)" of a
    // second copy and the "-edited" of an edited one.
    const std::size_t Dot = Name.rfind('.');
    // A dot at the very start does not begin an extension: ".jpg" is all stem.
    std::string Stem(Dot == std::string_view::npos || Dot == 0 ? Name : Name.substr(0, Dot));
    const std::string Ext(Dot == std::string_view::npos || Dot == 0 ? std::string_view()
                                                                    : Name.substr(Dot));
    std::string Dup;
    if (!Stem.empty() && Stem.back() == ')') {
        const std::size_t Open = Stem.rfind('(');
        // Open + 2 < size asks for at least one character between the brackets; all_of alone would
        // accept "()".
        if (Open != std::string::npos && Open + 2 < Stem.size() &&
            std::all_of(Stem.begin() + std::ptrdiff_t(Open) + 1, Stem.end() - 1,
                        [](char C) { return C >= '0' && C <= '9'; })) {
            Dup = Stem.substr(Open);
            Stem.resize(Open);
        }
    }
    constexpr std::string_view Edited = "-edited";
    // The "(1)" is taken off first, so IMG-edited(1).jpg also comes down to IMG. In
    // IMG(1)-edited.jpg the "(1)" is not at the end and stays in the stem. A name that is nothing
    // but "-edited" is kept.
    if (Stem.size() > Edited.size() &&
        Stem.compare(Stem.size() - Edited.size(), Edited.size(), Edited) == 0)
        Stem.resize(Stem.size() - Edited.size());
    const std::string N = Stem + Ext;
    const std::string Supplemental = N + ".supplemental-metadata";
    // Keeps the first place of a name that comes up twice, as happens when both lengths below give
    // the same result.
    auto Add = [&](const std::string& File) {
        const std::string Full = Dir + File;
        if (std::find(Out.begin(), Out.end(), Full) == Out.end())
            Out.push_back(Full);
    };
    // Within 51 characters, with the "(1)" counted or not.
    for (const std::size_t DupLength : {CodePoints(Dup), std::size_t(0)}) {
        // Five characters go to ".json", which leaves 46, or 43 beside a "(1)"; the min keeps the
        // unsigned subtraction from wrapping. A name of 30 characters without a "(1)" makes 52
        // with the suffix and is cut to 46, so its sidecar ends in ".supplemental-me.json", 51
        // characters in all.
        const std::size_t Room = MaxSidecarName - 5 - std::min(DupLength, MaxSidecarName - 5);
        Add(CutTo(Supplemental, Room) + Dup + ".json");
        Add(CutTo(N, Room) + Dup + ".json");
    }
    // Without an extension this name equals one added above.
    if (!Ext.empty())
        Add(CutTo(Stem, MaxSidecarName - 5) + Dup + ".json");
    // A second copy whose "(1)" the export left in its place.
    if (!Dup.empty()) {
        Add(Stem + Dup + Ext + ".supplemental-metadata.json");
        Add(Stem + Dup + Ext + ".json");
    }
    return Out;
}

TSidecarStatus TakenTimeOfJson(std::string_view Text, std::int64_t& UnixSeconds) {
    return TReader(Text).Run(UnixSeconds);
}

TSidecarDate ReadTakeoutSidecar(std::string_view Path) {
    TSidecarDate D;
    for (const std::string& Candidate : SidecarCandidates(Path)) {
        if (!IsRegularFile(Candidate))
            continue;
        // Set before the file is opened, so that a failure can still be reported with the file's
        // path.
        D.Path = Candidate;
        const int Fd = ::open(Candidate.c_str(), O_RDONLY | O_CLOEXEC);
        if (Fd < 0) {
            D.Status = TSidecarStatus::Unreadable;
            D.Error = errno;
            return D;
        }
        // Type and size are taken from the open file, as the path may lead to something else since
        // IsRegularFile looked.
        struct stat St {};
        if (::fstat(Fd, &St) != 0 || !S_ISREG(St.st_mode)) {
            D.Status = TSidecarStatus::Unreadable;
            D.Error = errno;
            ::close(Fd);
            return D;
        }
        if (St.st_size > MaxSidecarBytes) {
            D.Status = TSidecarStatus::TooLarge;
            ::close(Fd);
            return D;
        }
        // Read to its end, never past the limit (the file may grow).
        std::string Text(std::size_t(MaxSidecarBytes) + 1, '\0');
        std::size_t Got = 0;
        while (Got < Text.size()) {
            // read may return less than was asked for, so the loop goes on until the end of the
            // file or a full buffer. A call interrupted by a signal is simply repeated.
            const ssize_t N = ::read(Fd, Text.data() + Got, Text.size() - Got);
            if (N < 0 && errno == EINTR)
                continue;
            if (N < 0) {
                D.Status = TSidecarStatus::Unreadable;
                D.Error = errno;
                ::close(Fd);
                return D;
            }
            if (N == 0)
                break;
            Got += std::size_t(N);
        }
        ::close(Fd);
        // The buffer is one byte larger than the limit: filling that byte shows that the file is
        // too long, while one of exactly 1048576 bytes passes.
        if (Got > std::size_t(MaxSidecarBytes)) {
            D.Status = TSidecarStatus::TooLarge;
            return D;
        }
        // Cuts off the unused zero bytes, which Run would otherwise find after the closing brace
        // and call Malformed.
        Text.resize(Got);
        D.Status = TakenTimeOfJson(Text, D.UnixSeconds);
        return D;
    }
    D.Status = TSidecarStatus::NoSidecar;
    return D;
}
