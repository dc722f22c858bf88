#pragma once

#include <gtest/gtest.h>

namespace quvtest {

// True when this Windows program runs under Wine (its ntdll names a Wine version); false
// on Windows itself and on every other system. For the cases where Wine is known to differ
// from Windows: such a case is skipped with the reason, never hidden.
bool underWine();

// For a case whose datagrams leave through an adapter chosen for them: says, where a
// Windows program runs under Wine (this one, or the quvctl.exe a Linux driver starts
// through QUV_QUVCTL_LAUNCHER), that Linux sends them, so that the case shows the
// program's choice of adapter, not Windows' own routing of the send.
void noteWhatWineCannotShowOfWindowsRouting();

} // namespace quvtest

// For a case whose stand-in devices sit at further loopback addresses (127.0.0.2 and up):
// Wine binds an address that no interface carries to any address (a bind to 192.0.2.1
// succeeds there, a socket bound to 127.0.0.2 sends from 127.0.0.1, two sockets at
// 127.0.0.2 and 127.0.0.3 on one port collide); Windows binds such an address as given.
#define QUV_SKIP_UNDER_WINE_FOR_FURTHER_LOOPBACK_ADDRESSES()                                                   \
    do {                                                                                                       \
        if (quvtest::underWine())                                                                              \
            GTEST_SKIP() << "under Wine: Wine binds 127.0.0.2 and the other further loopback addresses to any " \
                            "address, so the stand-in devices of this case cannot be told apart; Windows can";  \
    } while (false)
