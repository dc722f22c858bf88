#pragma once

#include "common/ui/Dialogs.h"
#include "common/Error.h"

#include <QString>
#include <exception>
#include <new>
#include <optional>
#include <utility>

class QWidget;

namespace quv {

// The application title: the caption of the error box. A program that sets none shows
// the program file's name without folder and extension, its first letter as it is and
// every other letter lower case ("quvdirect" for quvdirect, "Quvdirect" for QUVDIRECT.exe).
void setApplicationTitle(const QString &title);
QString applicationTitle();
QString defaultApplicationTitle(const QString &programFilePath);

// The error box text: a full stop is added when the last character sorts after ".".
QString errorBoxText(const QString &text);

void showErrorBox(Dialogs &dialogs, QWidget *parent, const QString &text);

// Runs fn and gives the text of an error raised in it, as the error box would tell it
// (without the full stop the box adds), or nothing when it ran through.
template<typename Fn>
std::optional<QString> errorRaisedBy(Fn &&fn) noexcept
{
    try {
        fn();
    } catch (const Error &e) {
        return e.text();
    } catch (const std::bad_alloc &) {
        return QStringLiteral("Zu wenig Arbeitsspeicher");
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    }
    return std::nullopt;
}

// Runs one UI event handler. An error raised in it ends the handler and is shown in the
// application's error box; the window then goes on unchanged.
template<typename Fn>
void runHandler(Dialogs &dialogs, QWidget *parent, Fn &&fn) noexcept
{
    if (const std::optional<QString> text = errorRaisedBy(std::forward<Fn>(fn)))
        showErrorBox(dialogs, parent, *text);
}

// The windows' event handlers, for connect: fn run by runHandler. Every window connects its
// controls' and timers' signals through this, so that its handlers are plain member
// functions and the error box is one boundary at the connection (what the core signals
// while it handles a datagram ends at the device link's own boundary):
//   connect(button, &QPushButton::clicked, this, quv::handler(m_dialogs, this, [this] { search(); }));
template<typename Fn>
auto handler(Dialogs &dialogs, QWidget *parent, Fn fn)
{
    return [&dialogs, parent, fn] { runHandler(dialogs, parent, fn); };
}

} // namespace quv
