#pragma once

namespace quvtest {

// True when this Windows program runs under Wine (its ntdll names a Wine version); false
// on Windows itself and on every other system. For the cases where Wine is known to differ
// from Windows: such a case is skipped with the reason, never hidden.
bool underWine();

} // namespace quvtest
