#pragma once

#include "devicelink/Discovery.h"

#include <QHostAddress>
#include <QIcon>
#include <QObject>
#include <QString>
#include <functional>

class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QWidget;

namespace quv {
class Dialogs;
}

namespace devicelink {

// A line of a device list keeps the device's address beside its text: the windows send to
// the address, never to what the text says.
void appendDeviceLine(QListWidget &list, const QString &line, const QHostAddress &address);
// The device address a line keeps.
QHostAddress addressOf(const QListWidgetItem &item);
// The address of the line selected in a device list; a null address while no line is
// selected. With several selected: the current line when selected, else the first selected.
QHostAddress selectedDeviceAddress(const QListWidget &list);
bool hasSelectedLine(const QListWidget &list);

// The device list of a window as the search fills it: one line per answer (its text as
// always), with a tooltip naming the adapter the answer came in on and this computer's
// address there, and a mark on a unit in another network and on an address that several
// units answer under. When a search's wait closes without any answer, a note stands where
// the list is (object name "searchHint"), reaching down over what is below the list as far
// as its text needs, until the next search. Once a line of the list
// has a mark, every line without one has an empty icon of the mark's size, so that all
// texts start at the same place; a list without marks has no icons. Selecting a line
// routes the exchanges with its unit through its adapter.
class SearchListView : public QObject {
    Q_OBJECT
public:
    SearchListView(Discovery &discovery, QListWidget &list);

    // Empties the list and takes the note away; called as a search starts.
    void clear();

    // Before an upload, download or update: when several units answer under the selected
    // line's address, asks whether to go on anyway. False when the user says "Nein".
    bool confirmExchange(quv::Dialogs &dialogs, QWidget *parent) const;
    // What the selected line's answer tells (no adapter and no marks while none is selected).
    AnswerMarks selectedMarks() const;
    // The message when an exchange with the selected unit got no answer at all (awaited is
    // the keyword of the first reply it waits for): for a unit in another network why it may
    // stay silent and how to mend it, for any other what was not answered and what to
    // check; empty while no line is selected.
    QString silenceText(QByteArrayView awaited, int intervalMs) const;
    // Only what to do about such a silence, for a message that has said what failed.
    QString mendText() const;
    // Runs the first send of an exchange with the selected unit. When the system refuses
    // it and the unit is in another network, the error raised says why and how to mend it.
    void send(const std::function<void()> &firstSend) const;

    QPlainTextEdit *hint() const { return m_hint; }

private:
    void found(const SearchResponse &response);
    void mark(int row);
    void finished();
    void placeHint();
    void selectionChanged();
    int selectedRow() const;

    Discovery &m_discovery;
    QListWidget &m_list;
    QPlainTextEdit *m_hint = nullptr;
    QIcon m_noMark;       // transparent, as large as a mark
    bool m_marks = false; // a line of this search has a mark
};

} // namespace devicelink
