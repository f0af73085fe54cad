// Permission faults need a process that permissions bind. Root reads every
// file and enters every folder, so a test run as root gives up its
// privileges first: in a child process, as the user and group "nobody".
#pragma once

#include <functional>
#include <string>

// The user and group a root test run drops to.
constexpr unsigned UnprivilegedId = 65534;

// When this process is root: drops to UnprivilegedId (supplementary groups
// cleared, then group, then user). Otherwise nothing to do. False when the
// drop was refused (a container without the right to change ids). Only for
// a child process: the change cannot be undone.
bool DropPrivileges();

// Gives Path and everything below it to UnprivilegedId when this process is
// root, so the dropped child owns the files it must read and write; a mode
// the test sets later then binds it as an owner. True when nothing needed
// doing or every entry changed owner.
bool HandToUnprivileged(const std::string& Path);

// Runs Body in a child process after DropPrivileges; its result (0..125)
// becomes the result here. -1 when the child could not run or drop.
int RunUnprivileged(const std::function<int()>& Body);
