// The short warning sound of an input that is refused. Tests install a
// hook to count beeps instead of sounding them.
#pragma once

#include <functional>

void MessageBeep();
// Installs Hook (an empty one restores QApplication::beep) and returns the
// hook installed before.
std::function<void()> SetBeepHook(std::function<void()> Hook);
