#pragma once

#include <QString>

namespace quv {

// The name the file dialogs give back, with the default suffix added to a name typed
// without one ("anlage" -> "anlage.quv").
QString withDefaultSuffix(const QString &fileName, const QString &suffix);

// The texts of a file that cannot be opened or created: the full path, the verdict and
// the system's reason.
QString fileOpenErrorText(const QString &fileName, const QString &reason);
QString fileCreateErrorText(const QString &fileName, const QString &reason);

} // namespace quv
