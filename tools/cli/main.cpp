// datrelle-cli: lists and rewrites the EXIF dates of camera JPEGs with the
// same core as the Datrelle window, for scripts and for the terminal.
#include "exif/PhotoScan.h"
#include "tools/cli/Commands.h"

#include <cstdio>
#include <cstring>
#include <string>

#ifndef DATRELLE_VERSION
// Used when the build passes no version, so that --version prints "datrelle-cli unknown". A build
// that defines the macro has to give it as a string literal, quotes included, because main hands
// it to printf for a %s; a bare 1.2 would arrive there as a double.
#define DATRELLE_VERSION "unknown"
#endif

// The adjacent literals join into one string, so each line carries its own \n, and a missing one
// runs two lines together. Backslashes are doubled for the compiler: the \\\n in the examples
// prints one backslash and a line end, which a shell reads as a continued command. The
// static_assert after the text guards the search depths 1 and 20; other figures, such as the 36525
// days of --by, have no such check here and must be kept in step by hand. The extern declaration
// in Commands.h gives this const pointer external linkage, so other sources can use it.
const char* const HelpText =
    "Usage: datrelle-cli list [--depth N] [--all] [--why] FOLDER\n"
    "       datrelle-cli list --camera \"MAKE MODEL\" [--depth N] [--all] FOLDER\n"
    "       datrelle-cli set --date \"YYYY:MM:DD HH:MM:SS\" [--step SECONDS] [--tz ±HH:MM]\n"
    "                        [--mtime now|keep|photo] [--dry-run] [--depth N]\n"
    "                        [--all] [--camera \"MAKE MODEL\"] [--hard-links] PATH...\n"
    "       datrelle-cli shift --by OFFSET [--tz ±HH:MM] [--mtime now|keep|photo]\n"
    "                          [--dry-run] [--depth N] [--all] [--hard-links]\n"
    "                          [--camera \"MAKE MODEL\"] PATH...\n"
    "       datrelle-cli shift --ref PATH --to \"YYYY:MM:DD HH:MM:SS\" [the options\n"
    "                          of shift --by] PATH...\n"
    "       datrelle-cli shift --sync REF_A REF_B [the options of shift --by]\n"
    "                          PATH...\n"
    "       datrelle-cli undo [BATCH]\n"
    "       datrelle-cli undo --list [--camera \"MAKE MODEL\"]\n"
    "       datrelle-cli cameras [--depth N] [--all] FOLDER\n"
    "       datrelle-cli info [--lang ja|en] [--all] FILE...\n"
    "       datrelle-cli --help | --version\n"
    "\n"
    "Lists and rewrites the EXIF dates of camera photos in place, as the\n"
    "Datrelle window does: only \".jpg\" files with an EXIF block and a JPEG\n"
    "thumbnail count (with --all, every \".jpg\" with an EXIF block), and a\n"
    "rewrite changes the 19 bytes of each of the three date fields and nothing\n"
    "else.\n"
    "\n"
    "Commands:\n"
    "  list   Searches FOLDER for EXIF JPEGs and prints one line per file:\n"
    "           PATH<TAB>DateTimeOriginal<TAB>DateTime<TAB>DateTimeDigitized\n"
    "         A date is empty when the file lacks it. A file or folder that\n"
    "         cannot be opened or read (no permission, locked by another\n"
    "         program, not a regular file) is named on standard error as\n"
    "         \"PATH: reason\". The last line on standard error is the summary\n"
    "         \"EXIF JPEG数/ファイル数 = LISTED/FOUND\".\n"
    "  set    Writes the date and time into DateTimeOriginal, DateTime and\n"
    "         DateTimeDigitized of every file listed for PATH (a folder is\n"
    "         searched as list does; a file is taken alone), then prints each\n"
    "         file's line as list does. A file that cannot be read or written is\n"
    "         left unchanged and reported on standard error as \"PATH: reason\";\n"
    "         so is a file with other names (hard links), which a write in place\n"
    "         would change as well. A date field stored in a form that cannot\n"
    "         take the new date safely is left as it is and named (\"PATH:\n"
    "         DateTimeOriginal not written (stored as ...)\"); the file's other\n"
    "         fields are written. Every written file is on disk before the\n"
    "         command ends. With --step, file k (0, 1, ... in the order of the\n"
    "         paths, folders in the order list prints) gets the date plus k steps,\n"
    "         so a run of scanned prints keeps its order.\n"
    "  shift  Moves DateTimeOriginal, DateTime and DateTimeDigitized of every\n"
    "         file selected as set selects them by OFFSET, each field from its\n"
    "         own value, on the calendar (leap days, month and year ends\n"
    "         counted). Prints one line per file written:\n"
    "           PATH<TAB>OLD<TAB>NEW\n"
    "         OLD and NEW being DateTimeOriginal (DateTime when it is absent)\n"
    "         before and after. A field is written only while it still holds\n"
    "         the date its new value was computed from, so a second run or a\n"
    "         change in between never shifts a photo twice. A file with a field\n"
    "         that holds no date, or whose result would fall outside\n"
    "         0001:01:01 00:00:00 .. 9999:12:31 23:59:59, is left untouched and\n"
    "         reported on standard error as \"PATH: reason\", as set reports.\n"
    "         Instead of --by, the offset can be measured: --ref PATH --to DATE\n"
    "         takes the reference photo's DateTimeOriginal (DateTime when it\n"
    "         has none) to DATE; --sync REF_A REF_B takes REF_B's to REF_A's.\n"
    "         Either spans any time, decades included. A reference is shifted\n"
    "         only when it is among the PATHs. With --dry-run the first line\n"
    "         on standard error states the measured offset, as\n"
    "           offset: +0d 02:13:05\n"
    "         (sign, days, hours:minutes:seconds; \"-1d 02:13:05\" is one day\n"
    "         and 2:13:05 back), a text --by takes as it is.\n"
    "  cameras  Searches FOLDER as list does and prints one line per camera:\n"
    "           COUNT<TAB>FIRST<TAB>LAST<TAB>MAKE MODEL\n"
    "         COUNT its photos, FIRST and LAST their earliest and latest\n"
    "         DateTimeOriginal (empty when none holds a date). Most photos\n"
    "         first; cameras with the same count in byte order of MAKE MODEL.\n"
    "         Photos without Make and Model are counted on a line whose MAKE\n"
    "         MODEL is empty. What cannot be read is named as list names it.\n"
    "  undo   Puts back what the newest set or shift not yet undone changed, or\n"
    "         what batch BATCH changed, from the undo journal. Each field gets its\n"
    "         old bytes back only while it still holds what the batch wrote, and\n"
    "         only in the very file written (same device, inode and size); any\n"
    "         other photo is left alone and reported as \"PATH: reason\". Prints\n"
    "         one line per photo restored:\n"
    "           PATH<TAB>DateTimeOriginal\n"
    "         with the date it holds again. An undo is journaled too: undoing it\n"
    "         by name writes its batch again; a plain undo after an undo takes\n"
    "         the next older batch. A batch cut short by a crash is rolled back\n"
    "         whole, also a photo left with some fields new and some old.\n"
    "         --list prints the batches kept, newest first:\n"
    "           BATCH<TAB>TIME<TAB>PHOTOS<TAB>STATE<TAB>COMMAND\n"
    "         STATE being committed, unfinished (cut short) or undone. With\n"
    "         --camera only the batches that wrote photos of that camera (as\n"
    "         each file reads now), PHOTOS counting those.\n"
    "  info   Prints the fifteen lines of the preview's EXIF summary of each\n"
    "         FILE (label: value), files separated by a blank line. --lang\n"
    "         chooses Japanese or English; without it the locale decides.\n"
    "\n"
    "Options:\n"
    "  --depth N   folder levels to search: 1 (the default) searches the folder\n"
    "              alone, 2 adds its sub-folders, and so on up to 20\n"
    "  --date T    the new date and time, exactly YYYY:MM:DD HH:MM:SS\n"
    "  --step N    (set) seconds added per file, a whole number, may be\n"
    "              negative; 0 (the default) gives every file the same date\n"
    "  --by OFFSET (shift) an optional sign, then an optional Nd and an optional\n"
    "              H:MM or H:MM:SS, separated by a space, at least one of the\n"
    "              two: \"+9:00\", \"-0:00:30\", \"+1d\", \"-2d 3:15:00\"; up to\n"
    "              36525 days (100 years) either way\n"
    "  --tz ±HH:MM (set, shift) also writes this time zone into OffsetTime,\n"
    "              OffsetTimeOriginal and OffsetTimeDigitized where the file has\n"
    "              them (7 bytes of text); they are never added. Without it they\n"
    "              are left alone. SubSecTime fields are always left alone.\n"
    "  --mtime P   (set, shift) the file's modification time after the write:\n"
    "              now (the default: the time of the write), keep (the times\n"
    "              the file had before), photo (the new DateTimeOriginal as\n"
    "              local time)\n"
    "  --dry-run   (set, shift) checks and prints as a write would, but writes\n"
    "              nothing and opens nothing for writing\n"
    "  --ref PATH  (shift) the reference photo whose date is to become --to\n"
    "  --to T      (shift) the date and time the reference was really taken,\n"
    "              exactly YYYY:MM:DD HH:MM:SS\n"
    "  --sync REF_A REF_B  (shift) two photos taken at the same moment by two\n"
    "              cameras: the PATHs are moved by REF_A's time minus REF_B's\n"
    "  --camera T  (list, set, shift, undo --list) only photos of this camera:\n"
    "              T is the MAKE MODEL that cameras prints (Make and Model, each\n"
    "              without surrounding blanks, joined by one space), letter\n"
    "              case of A-Z ignored; \"\" selects photos with neither. The\n"
    "              summary of list still counts every file of the folder.\n"
    "  --hard-links  (set, shift) write files that have other names too; each of\n"
    "              their names then shows the new date\n"
    "  --all       count every JPEG with an EXIF segment before its image data,\n"
    "              also one without a thumbnail or with its EXIF segment further\n"
    "              back than the first 64 bytes (a file counted without it reads\n"
    "              the same); for info, take its EXIF values from such a file too\n"
    "  --why       (list) instead of the lines, print for each \".jpg\" file\n"
    "              that is not listed PATH<TAB>reason: not a JPEG, no EXIF\n"
    "              segment, EXIF segment past the first 64 bytes, no thumbnail,\n"
    "              thumbnail does not decode, EXIF data unreadable, or cannot be\n"
    "              opened\n"
    "  --list      (undo) lists the batches instead of undoing one\n"
    "  --help      shows this text\n"
    "  --version   shows the version\n"
    "\n"
    "Setting a clock by a photo of a clock (or of anything whose time you know):\n"
    "  1. Find the photo and read the true time off it, e.g. 14:32:00.\n"
    "  2. datrelle-cli shift --dry-run --ref clock.jpg \\\n"
    "       --to \"2024:05:03 14:32:00\" trip/\n"
    "     states the offset and prints each photo's old and new date.\n"
    "  3. Run it again without --dry-run.\n"
    "\n"
    "Bringing two cameras onto one clock:\n"
    "  1. Take one photo with each camera at the same moment (a.jpg, b.jpg).\n"
    "  2. datrelle-cli cameras trip/    shows each camera's MAKE MODEL.\n"
    "  3. datrelle-cli shift --dry-run --sync a.jpg b.jpg \\\n"
    "       --camera \"NIKON CORPORATION NIKON Z 6\" trip/\n"
    "     moves the photos of b.jpg's camera onto a.jpg's clock.\n"
    "  4. Run it again without --dry-run.\n"
    "\n"
    "Paths in the lines of list, set and shift, and in \"PATH: reason\" messages, are\n"
    "escaped so that a file name cannot break a line apart: a backslash is\n"
    "written as \\\\, a tab as \\t, a line feed as \\n, a carriage return as \\r\n"
    "and any other control byte as \\xHH (two hexadecimal digits). Paths that\n"
    "need none of this are printed as they are.\n"
    "\n"
    "Every set, shift and undo is journaled before its first byte is written, in\n"
    "$XDG_STATE_HOME/datrelle/journal (~/.local/state/datrelle/journal), about a\n"
    "hundred bytes per photo; batches older than 90 days, beyond the newest 1000\n"
    "or beyond 64 MiB are removed, except those cut short. At their start, set,\n"
    "shift and undo name on standard error every batch a crash cut short.\n"
    "\n"
    "On a terminal, a progress line is shown on standard error during long runs\n"
    "(only when standard output is not the terminal as well).\n"
    "\n"
    "Exit status: 0 done; 1 some file or folder was not read or not wholly\n"
    "written (list, set, shift, cameras), not restored (undo) or does not exist\n"
    "(info), or standard output could not be written; 2 usage error (also a\n"
    "reference photo that cannot be read or holds no date), or nothing to undo,\n"
    "in which case nothing was written.\n";

// The help text names the search depths in words.
static_assert(MinSearchDepth == 1 && MaxSearchDepth == 20, "update the --depth help text");

// Chooses one subcommand by the first argument and returns that subcommand's result unchanged as
// the exit status. The command word has to come first: no option is accepted before it, and
// options after it are left for the subcommand to read. Names are compared whole and with their
// letter case, so "List" or "li" is an unknown command. A new subcommand needs a declaration in
// Commands.h, a branch here and its entry in HelpText.
int main(int argc, char** argv) {
    // This test has to come before argv[1] is used: with argc 1 that element is the null pointer
    // ending the array, and a std::string must not be built from null. It also covers argc 0,
    // which a calling program can bring about. From here on argc is at least 2, so argc - 2 below
    // cannot be negative. The comma operator makes the statement print first and then return 2.
    // UsageHint has no line end of its own, hence the \n after it in the format.
    if (argc < 2)
        return std::fprintf(stderr, "datrelle-cli: missing command\n%s\n", UsageHint), 2;
    // Held as a std::string so that == below compares the characters; on two char pointers it
    // would compare addresses. An empty argument, as in datrelle-cli "", gives an empty string,
    // which matches no name and ends at the unknown command message.
    const std::string Command = argv[1];
    // Three spellings give the same text, and whatever follows them is ignored: "help shift"
    // prints the whole help too. This applies to the first argument alone; in "list --help" the
    // word --help is passed on to RunList.
    if (Command == "--help" || Command == "-h" || Command == "help") {
        // Requested help goes to standard output, where it can be piped into a pager, while the
        // usage errors in this function go to standard error. fputs takes the text as it is, so a
        // percent sign added to it needs no doubling, and it appends no line end, which the text
        // therefore supplies itself.
        std::fputs(HelpText, stdout);
        return 0;
    }
    // One spelling is accepted here; "-v" or "version" falls through to the unknown command
    // message.
    if (Command == "--version") {
        // The program name is written out, not taken from argv[0], so the line reads the same
        // under whatever path or link the program was started.
        std::printf("datrelle-cli %s\n", DATRELLE_VERSION);
        return 0;
    }
    // Two elements are skipped, the program's name and the command. For "datrelle-cli list --depth
    // 2 trip/" argc is 5, so RunList gets 3 arguments and its argv[0] is "--depth".
    if (Command == "list")
        return RunList(argc - 2, argv + 2);
    // A quoted date reaches RunSet as one element, since the shell has already split the line: set
    // --date "2024:05:03 14:32:00" a.jpg passes 3 arguments, not 4.
    if (Command == "set")
        return RunSet(argc - 2, argv + 2);
    // Offsets such as "-0:00:30" begin like an option, but main looks at nothing past the command
    // word, so RunShift receives them untouched.
    if (Command == "shift")
        return RunShift(argc - 2, argv + 2);
    // The strings behind argv last until the program ends, so a subcommand may keep pointers to
    // them without copying.
    if (Command == "info")
        return RunInfo(argc - 2, argv + 2);
    // A bare "undo" is a valid call: argc is 2, RunUndo gets a count of 0, and argv + 2 points at
    // the null that ends the array. A subcommand therefore has to check its argc before it reads
    // its argv[0].
    if (Command == "undo")
        return RunUndo(argc - 2, argv + 2);
    // The last name tried. The names differ and are matched whole, so the order of these tests has
    // no effect on which one is chosen.
    if (Command == "cameras")
        return RunCameras(argc - 2, argv + 2);
    // Reached when no name matched. The word is repeated in quotes as it was typed, which makes a
    // slip visible: "datrelle-cli shfit" reports unknown command 'shfit', with the hint on the
    // next line.
    std::fprintf(stderr, "datrelle-cli: unknown command '%s'\n%s\n", Command.c_str(), UsageHint);
    // The same status as for a missing command. No subcommand has run by now, so a script that
    // sees 2 from here knows that no photo was touched.
    return 2;
}
