// The bus may not know the axis above it.
#include "axis/baud_table.h"
