/*
 * Detects Wine at run time by probing ntdll for an export Windows lacks.
 */
#include "tests/support/Wine.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace quvtest {

bool underWine()
{
#ifdef Q_OS_WIN
    // This handle adds no reference, so it must not be freed.
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
    return false;
#endif
}

} // namespace quvtest
