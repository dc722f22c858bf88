#pragma once

#include <QByteArrayView>
#include <QHostAddress>

namespace devicelink {

class ReceiveBuffer;

// Sender rule: a reply other than a search response counts only when it comes from the
// device selected at this moment. No selection (a null address) never matches.
bool isFromSelectedDevice(const QHostAddress &sender, const QHostAddress &selected);

// A reply keyword that matched by its bytes and, unless it is a search response, by the
// sender rule.
bool replyMatches(const ReceiveBuffer &buffer, QByteArrayView keyword, const QHostAddress &sender,
                  const QHostAddress &selected);

} // namespace devicelink
