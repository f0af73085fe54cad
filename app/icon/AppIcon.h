// The program's icon as the windows show it: the artwork that make_icon
// draws, at every size it is installed at, from the program's resources.
#pragma once

#include <QIcon>

// Every size of the icon (16 to 256 pixels); empty when the resources were
// not linked in.
QIcon DatrelleIcon();
