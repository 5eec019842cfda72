#include "platform/late_bound_win32.h"
