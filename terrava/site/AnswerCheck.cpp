#include "terrava/site/AnswerCheck.h"

#include "devicelink/SearchNotes.h"

#include <algorithm>

namespace site {

AnswerCheck checkAnswer(const QHostAddress &address, const ManifestEntry *entry,
                        const std::vector<devicelink::SearchAnswer> &answers)
{
    std::vector<const devicelink::SearchAnswer *> at;
    int units = 0;
    for (const devicelink::SearchAnswer &a : answers) {
        if (a.address == address) {
            at.push_back(&a);
            units = std::max(units, a.unitsAtAddress);
        }
    }
    units = std::max(units, int(at.size()));
    AnswerCheck check;
    if (at.empty()) {
        check.refusal = entry ? QStringLiteral("antwortet nicht, gesichert war '%1'").arg(entry->text1)
                              : QStringLiteral("antwortet nicht");
        return check;
    }
    if (units > 1) {
        check.warning = devicelink::doubledAddressWarning(units, address);
        check.refusal = QStringLiteral("mehrere Geräte unter dieser Adresse");
        return check;
    }
    if (!entry)
        return check;
    const devicelink::IdentityCheck identity = devicelink::checkIdentity(*entry, *at.front());
    check.notes = identity.notes;
    if (!identity.same()) {
        check.anotherUnit = true;
        check.refusal = identity.reason;
    }
    return check;
}

} // namespace site
