#pragma once

#include <QStringList>
#include <vector>

namespace quvtest {

// A table's list of texts (UTF-8 literals) as a QStringList, for comparisons.
inline QStringList texts(const std::vector<const char *> &list)
{
    QStringList out;
    for (const char *t : list)
        out << QString::fromUtf8(t);
    return out;
}

} // namespace quvtest
