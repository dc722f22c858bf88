#include "devicelink/ui/SearchListView.h"

#include "common/Error.h"
#include "common/ui/Dialogs.h"
#include "common/ui/ErrorBox.h"
#include "devicelink/SearchNotes.h"
#include "devicelink/SilenceTexts.h"

#include <QApplication>
#include <QTextDocument>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QStyle>
#include <algorithm>
#include <cmath>

namespace devicelink {

namespace {
constexpr int kAddressRole = Qt::UserRole;

// The line a selection stands for: the current one when selected, else the first
// selected; none without a selection. The current line is found without listing the
// selection.
const QListWidgetItem *chosenLine(const QListWidget &list)
{
    const QListWidgetItem *current = list.currentItem();
    if (current && current->isSelected())
        return current;
    const QList<QListWidgetItem *> items = list.selectedItems();
    return items.isEmpty() ? nullptr : items.constFirst();
}

} // namespace

QHostAddress addressOf(const QListWidgetItem &item)
{
    bool ok = false;
    const quint32 v4 = item.data(kAddressRole).toUInt(&ok);
    return ok ? QHostAddress(v4) : QHostAddress();
}

void appendDeviceLine(QListWidget &list, const QString &line, const QHostAddress &address)
{
    auto *item = new QListWidgetItem(line);
    item->setData(kAddressRole, address.toIPv4Address());
    list.addItem(item);
}

bool hasSelectedLine(const QListWidget &list)
{
    return !list.selectedItems().isEmpty();
}

QHostAddress selectedDeviceAddress(const QListWidget &list)
{
    // The windows ask with every datagram (see chosenLine). With several lines selected
    // (the updater's batch, whose jobs name their units themselves) it is the one the
    // exchanges of the window's own link go to.
    const QListWidgetItem *line = chosenLine(list);
    return line ? addressOf(*line) : QHostAddress();
}

SearchListView::SearchListView(Discovery &discovery, QListWidget &list)
    : QObject(&list), m_discovery(discovery), m_list(list)
{
    // Over the list, in its place, while it is empty after a search.
    m_hint = new QPlainTextEdit(list.parentWidget());
    m_hint->setObjectName(QStringLiteral("searchHint"));
    m_hint->setReadOnly(true);
    m_hint->setGeometry(list.geometry());
    m_hint->setFont(list.font());
    m_hint->hide();
    // A mark as high as a line: the list keeps its line height.
    const int side = list.fontMetrics().height();
    list.setIconSize(QSize(side, side));
    QPixmap blank(QSize(side, side) * list.devicePixelRatio());
    blank.setDevicePixelRatio(list.devicePixelRatio());
    blank.fill(Qt::transparent);
    m_noMark = QIcon(blank);

    connect(&m_discovery, &Discovery::found, this, &SearchListView::found);
    connect(&m_discovery, &Discovery::doubled, this, [this](const QHostAddress &address) {
        for (const size_t row : m_discovery.rowsStating(address))
            mark(int(row));
    });
    connect(&m_discovery, &Discovery::finished, this, &SearchListView::finished);
    connect(&m_list, &QListWidget::itemSelectionChanged, this, &SearchListView::selectionChanged);
}

void SearchListView::clear()
{
    m_hint->hide();
    m_hint->clear();
    m_list.setToolTip(QString());
    m_list.clear();
    m_marks = false;
}

void SearchListView::found(const SearchResponse &response)
{
    appendDeviceLine(m_list, response.line(), response.address);
    mark(m_list.count() - 1);
}

void SearchListView::mark(int row)
{
    QListWidgetItem *item = m_list.item(row);
    if (!item)
        return;
    const AnswerMarks marks = m_discovery.marks(size_t(row));
    QString tip = answerToolTip(marks);
    const QString hardware = m_discovery.responses()[size_t(row)].hardwareAddress;
    if (!hardware.isEmpty())
        tip += (tip.isEmpty() ? QString() : QStringLiteral("\n")) + hardwareAddressText(hardware);
    QStyle *style = m_list.style();
    QIcon icon;
    if (!marks.foreignNetwork.isEmpty())
        icon = style->standardIcon(QStyle::SP_MessageBoxInformation);
    if (marks.unitsAtAddress >= 2) {
        icon = style->standardIcon(QStyle::SP_MessageBoxWarning);
        const SearchResponse &response = m_discovery.responses()[size_t(row)];
        tip += (tip.isEmpty() ? QString() : QStringLiteral("\n")) + doubledAddressText(marks.unitsAtAddress, response.address);
    }
    item->setToolTip(tip);
    if (!icon.isNull() && !m_marks) {
        // The first mark: the lines before it make room for one.
        m_marks = true;
        for (int i = 0; i < m_list.count(); ++i)
            m_list.item(i)->setIcon(m_noMark);
    }
    item->setIcon(icon.isNull() && m_marks ? m_noMark : icon);
}

void SearchListView::finished()
{
    // The hardware addresses are known now.
    for (int row = 0; row < m_list.count(); ++row)
        mark(row);
    const QString skipped = skippedAdaptersText(m_discovery.skipped());
    if (!m_discovery.responses().empty()) {
        m_list.setToolTip(skipped);
        return;
    }
    m_hint->setPlainText(emptySearchLines(m_discovery.asked(), m_discovery.skipped()).join(QLatin1Char('\n')));
    placeHint();
    m_hint->show();
    m_hint->raise();
}

// The note stands where the list is, as wide, and reaches down as far as its text needs,
// over what stands below the list (nothing there can be used while no unit is listed),
// within the window.
void SearchListView::placeHint()
{
    QRect place = m_list.geometry();
    const int frame = m_hint->frameWidth();
    QTextDocument measure;
    measure.setDefaultFont(m_hint->font());
    measure.setDocumentMargin(m_hint->document()->documentMargin());
    measure.setPlainText(m_hint->toPlainText());
    measure.setTextWidth(place.width() - 2 * frame);
    // One line to spare: the note's own layout may break a line where this one does not.
    const int needed = int(std::ceil(measure.size().height())) + 2 * frame + m_hint->fontMetrics().lineSpacing();
    const QWidget *window = m_hint->parentWidget();
    const int room = window ? window->height() - place.top() : place.height();
    place.setHeight(std::max(place.height(), std::min(needed, room)));
    m_hint->setGeometry(place);
}

int SearchListView::selectedRow() const
{
    // Several lines may be selected (the updater's batch).
    const QListWidgetItem *line = chosenLine(m_list);
    return line ? m_list.row(line) : -1;
}

void SearchListView::selectionChanged()
{
    const int row = selectedRow();
    if (row >= 0)
        m_discovery.routeThrough(size_t(row));
}

AnswerMarks SearchListView::selectedMarks() const
{
    const int row = selectedRow();
    return row >= 0 ? m_discovery.marks(size_t(row)) : AnswerMarks{};
}

bool SearchListView::confirmExchange(quv::Dialogs &dialogs, QWidget *parent) const
{
    const int row = selectedRow();
    if (row < 0)
        return true;
    const AnswerMarks marks = m_discovery.marks(size_t(row));
    if (marks.unitsAtAddress < 2)
        return true;
    const QHostAddress address = m_discovery.responses()[size_t(row)].address;
    return dialogs.question(parent, quv::applicationTitle(), doubledAddressQuestion(marks.unitsAtAddress, address));
}

QString SearchListView::silenceText(QByteArrayView awaited, int intervalMs) const
{
    const int row = selectedRow();
    if (row < 0)
        return QString();
    const QHostAddress unit = m_discovery.responses()[size_t(row)].address;
    const QString foreign = silentForeignUnitText(unit, m_discovery.marks(size_t(row)));
    return foreign.isEmpty() ? silentUnitText(unit, awaited, intervalMs) : foreign;
}

QString SearchListView::mendText() const
{
    const int row = selectedRow();
    if (row < 0)
        return QString();
    const QString foreign =
        foreignUnitMendText(m_discovery.responses()[size_t(row)].address, m_discovery.marks(size_t(row)));
    return foreign.isEmpty() ? silentUnitMendText() : foreign;
}

} // namespace devicelink

namespace devicelink {

void SearchListView::send(const std::function<void()> &firstSend) const
{
    try {
        firstSend();
    } catch (const quv::Error &e) {
        const int row = selectedRow();
        const QString why = row < 0 ? QString()
                                    : silentForeignUnitText(m_discovery.responses()[size_t(row)].address,
                                                            m_discovery.marks(size_t(row)));
        if (why.isEmpty())
            throw;
        throw quv::Error(e.text() + QStringLiteral("\n\n") + why);
    }
}

} // namespace devicelink
