#pragma once

#include "common/ui/Dialogs.h"
#include "common/Error.h"

#include <QString>
#include <exception>
#include <new>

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

// Runs one UI event handler. An error raised in it ends the handler and is shown in the
// application's error box; the window then goes on unchanged.
template<typename Fn>
void runHandler(Dialogs &dialogs, QWidget *parent, Fn &&fn) noexcept
{
    try {
        fn();
    } catch (const Error &e) {
        showErrorBox(dialogs, parent, e.text());
    } catch (const std::bad_alloc &) {
        showErrorBox(dialogs, parent, QStringLiteral("Zu wenig Arbeitsspeicher"));
    } catch (const std::exception &e) {
        showErrorBox(dialogs, parent, QString::fromLocal8Bit(e.what()));
    }
}

} // namespace quv
