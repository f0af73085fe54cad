#include "viewer/MaskImage.h"
