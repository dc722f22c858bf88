#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

namespace quv {

// An error raised by a handler step. It ends the step and reaches the user through
// the error box at the handler boundary (see ErrorBox.h), or is dropped silently
// where a received datagram was being handled.
class Error : public std::exception {
public:
    explicit Error(QString text);
    const QString &text() const noexcept { return m_text; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_text;
    QByteArray m_utf8;
};

} // namespace quv
