// The subcommands of datrelle-cli. Each takes the arguments that follow its
// own name on the command line (argv[0] is the first of them, not the
// subcommand's name; argc may be 0) and returns the exit status: 0 done,
// 1 some file was not processed, 2 usage error.
#pragma once

int RunList(int argc, char** argv);
int RunSet(int argc, char** argv);
int RunShift(int argc, char** argv);
int RunInfo(int argc, char** argv);
int RunCameras(int argc, char** argv);
int RunUndo(int argc, char** argv);
int RunDates(int argc, char** argv);

// The whole help text, and the line that ends every usage error.
extern const char* const HelpText;
constexpr const char* UsageHint = "Try 'datrelle-cli --help' for more information.";
