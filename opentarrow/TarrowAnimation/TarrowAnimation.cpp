#include "TarrowAnimation/TarrowAnimation.h"
