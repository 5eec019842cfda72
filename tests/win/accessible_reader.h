// What a screen reader reads: a control's name as the system's accessibility interface hands it
// out, in this process or from another one.
#pragma once

#include <windows.h>

#include <string>

namespace quorvel::test {

// The name a screen reader says for a control; "<none>" when it gives no object or no name.
// The calling thread must have entered COM.
std::wstring AccessibleName(HWND control);

}  // namespace quorvel::test
