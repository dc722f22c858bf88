#pragma once

#include <QObject>
#include <QString>
#include <cstdio>
#include <cstdlib>

namespace bench {

// A window's control by its object name. A benchmark that drives a window without it has
// no figure to give: it says which control is missing and ends, rather than measuring a
// null pointer.
template<typename T>
T *control(const QObject &window, const char *name)
{
    T *found = window.findChild<T *>(QString::fromLatin1(name));
    if (!found) {
        std::fprintf(stderr, "bench: the window has no control named %s\n", name);
        std::exit(2);
    }
    return found;
}

} // namespace bench
