// Opens a web address or a file with the desktop's handler for it.
#pragma once

#include <string>

class QWidget;

// Empty Target: false, nothing else happens. Otherwise Parent must be given
// (the window the request belongs to): without one an Exception with the
// text "THyperlinkLabel.Navigate() Parent must be assigned." is raised.
// Target is an address ("https://...", "mailto:...") or a local path; the
// result tells whether the desktop accepted the request. No command line
// is ever built from Target.
bool ShellOpen(const std::string& Target, QWidget* Parent);
