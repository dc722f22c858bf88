#pragma once

#include <QObject>
#include <QString>
#include <stdexcept>
#include <string>

namespace quvtest {

// A window's control by its object name. A window without it fails the test (gtest
// reports the exception) instead of crashing on a null pointer.
template<typename T>
T *child(const QObject &window, const char *name)
{
    T *found = window.findChild<T *>(QString::fromLatin1(name));
    if (!found)
        throw std::runtime_error(std::string("no control named ") + name);
    return found;
}

} // namespace quvtest
