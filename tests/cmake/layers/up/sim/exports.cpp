#include "windows/com_set.h"
