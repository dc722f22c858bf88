#include "tests/support/Wine.h"

#include <QtGlobal>
#include <iostream>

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

void noteWhatWineCannotShowOfWindowsRouting()
{
    if (underWine() || !qEnvironmentVariableIsEmpty("QUV_QUVCTL_LAUNCHER"))
        std::cout << "Under Wine the datagrams leave through Linux: this shows that each one to the unit carries the "
                     "cable's adapter (interface and source address), not whether Windows itself sends to an address "
                     "outside the adapter's networks (its strong host model)\n";
}

} // namespace quvtest
