#include "util/MyFileUty.h"
