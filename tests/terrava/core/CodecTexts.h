#pragma once

#include "terrava/core/AddressCodecs.h"

#include <QString>

// What the codec and field-rule tests share: a UTF-8 literal as text, and the failing text
// that a conversion reports.

namespace {

QString s(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// The failing text that a conversion reports, or a note that it did not fail.
template<typename Fn>
QString failedText(Fn &&fn)
{
    try {
        fn();
    } catch (const terrava::ConversionError &e) {
        return e.failedText();
    }
    return QStringLiteral("<no error>");
}

} // namespace
