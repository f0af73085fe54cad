#include "util/MyCommon.h"
