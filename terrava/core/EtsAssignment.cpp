#include "terrava/core/EtsAssignment.h"

#include "terrava/core/ImageCodec.h"

#include <QHash>
#include <QVarLengthArray>
#include <bitset>
#include <utility>
#include <vector>

namespace terrava {

EtsFieldType etsFieldType(GroupKind kind)
{
    switch (kind) {
    case GroupKind::Switch: return {1, 1, QStringLiteral("1 Bit")};
    case GroupKind::Dim: return {3, 7, QStringLiteral("4 Bit")};
    case GroupKind::Value: return {5, 1, QStringLiteral("1 Byte")};
    case GroupKind::Bit: return {1, 1, QStringLiteral("1 Bit")};
    case GroupKind::Byte: return {5, 1, QStringLiteral("1 Byte")};
    }
    return {};
}

GroupKind groupKindOfSlot(int slot)
{
    return decodeGroupSlot(slot)->kind;
}

QString etsCaption(int slot)
{
    const DecodedGroupSlot s = *decodeGroupSlot(slot);
    const QString channel = QStringLiteral("Kanal %1 ").arg(s.channel);
    switch (s.kind) {
    case GroupKind::Switch: return channel + QStringLiteral("Schalten %1").arg(s.number);
    case GroupKind::Dim: return channel + QStringLiteral("Dimmen %1").arg(s.number);
    case GroupKind::Value: return channel + QStringLiteral("Wert %1").arg(s.number);
    case GroupKind::Bit: return channel + QStringLiteral("Status 1 Bit");
    case GroupKind::Byte: return channel + QStringLiteral("Status 1 Byte");
    }
    return QString();
}

QString etsName(const QString &name, int slot)
{
    const QString n = name.simplified();
    return n.isEmpty() ? etsCaption(slot) : n + QLatin1Char(' ') + etsCaption(slot);
}

QString foldedName(const QString &name)
{
    return name.simplified().toCaseFolded();
}

QString etsFieldLabel(int slot)
{
    return QStringLiteral("%1 (%2)").arg(groupFieldName(slot), etsCaption(slot));
}

bool etsTypeFits(GroupKind kind, const EtsEntry &entry)
{
    const int main = etsFieldType(kind).main;
    for (const EtsDatapointType &t : entry.types())
        if (t.main != main)
            return false;
    return true;
}

EtsFieldStatus etsFieldStatus(const EtsExport &ets, int slot, GroupAddress value)
{
    EtsFieldStatus status;
    value &= 0x7fff;
    if (value == 0)
        return status;
    const EtsAddress address = etsAddress(value);
    const QList<const EtsEntry *> known = ets.at(address);
    if (known.isEmpty()) {
        status.state = EtsFieldStatus::State::Missing;
        status.detail = QStringLiteral("fehlt im ETS-Export");
        status.text = address.text() + QLatin1Char(' ') + status.detail;
        return status;
    }
    const GroupKind kind = groupKindOfSlot(slot);
    auto typeOf = [](const EtsEntry &e) { return e.typeText().isEmpty() ? QStringLiteral("ohne Typ") : e.typeText(); };
    for (const EtsEntry *e : known)
        if (!etsTypeFits(kind, *e)) {
            const EtsFieldType t = etsFieldType(kind);
            status.state = EtsFieldStatus::State::Misfit;
            status.entry = e;
            status.detail = QStringLiteral("hat im ETS-Export den Typ %1 (\u201E%2\u201C), das Feld nimmt DPT %3 (%4)")
                                .arg(e->typeText(), e->name())
                                .arg(t.main)
                                .arg(t.size);
            status.text = address.text() + QLatin1Char(' ') + status.detail;
            return status;
        }
    status.state = EtsFieldStatus::State::Known;
    status.entry = known.front();
    status.detail = QStringLiteral("\u201E%1\u201C, %2").arg(status.entry->name(), typeOf(*status.entry));
    status.text = address.text() + QStringLiteral(": ") + status.detail;
    return status;
}

QString EtsAssignment::line(const EtsAssigned &a)
{
    return QStringLiteral("%1  %2  %3  %4")
        .arg(groupFieldName(a.slot), a.address.text(), a.entry->name(),
             a.entry->typeText().isEmpty() ? QStringLiteral("(ohne Typ)") : a.entry->typeText());
}

ConfigImage EtsAssignment::applied(const ConfigImage &image) const
{
    ConfigImage result = image;
    for (const EtsAssigned &a : assigned)
        result.setGroupAddress(a.slot, a.address.value());
    return result;
}

namespace {

QString where(const EtsEntry &e)
{
    return QStringLiteral("%1 (Zeile %2, \u201E%3\u201C)").arg(e.addressTextView()).arg(e.line).arg(e.nameView());
}

// The entries of distinct addresses (an address exported twice counts once).
QList<const EtsEntry *> distinct(const QList<const EtsEntry *> &entries)
{
    QList<const EtsEntry *> result;
    for (const EtsEntry *e : entries) {
        bool seen = false;
        for (const EtsEntry *r : result)
            seen = seen || r->addressTextView() == e->addressTextView() || (r->address && e->address && *r->address == *e->address);
        if (!seen)
            result.append(e);
    }
    return result;
}

// A key of the name as foldedName gives it, without making that string: names that fold
// alike have the same key.
size_t foldedKey(QStringView name)
{
    size_t key = 0;
    bool blank = false;
    bool any = false;
    for (const QChar c : name) {
        if (c.isSpace()) {
            blank = any;
            continue;
        }
        if (std::exchange(blank, false))
            key = key * 31 + ' ';
        const char16_t u = c.unicode();
        key = key * 31 + (u < 0x80 ? (u >= 'A' && u <= 'Z' ? u + 32 : u) : c.toCaseFolded().unicode());
        any = true;
    }
    return key;
}

} // namespace

EtsAssignment assignEtsAddresses(const ConfigImage &image, const EtsExport &ets, const QString &name)
{
    EtsAssignment result;
    const QString prefix = foldedName(name);
    // The data names among the Descriptions' words, and the entries by their folded name,
    // each read once: an export of a whole building holds tens of thousands of addresses.
    static const QHash<QString, int> slotOfName = [] {
        QHash<QString, int> table;
        for (int slot = 0; slot < ConfigImage::kGroupSlots; ++slot)
            table.insert(groupFieldName(slot).toLower(), slot);
        return table;
    }();
    // The names sought, for the last unit name asked about (the same name again and again
    // in a window or a check).
    struct Wanted {
        QString name;
        std::vector<QString> folded;
        QHash<size_t, QList<int>> slotsOfKey;
        // The ASCII characters the names sought begin with: a name that begins with another
        // ASCII character folds to none of them (another trade's, mostly).
        std::bitset<128> firsts;
    };
    static thread_local Wanted cache;
    if (cache.folded.empty() || cache.name != name) {
        cache.name = name;
        cache.folded.assign(ConfigImage::kGroupSlots, QString());
        cache.slotsOfKey.clear();
        cache.firsts.reset();
        for (int slot = 0; slot < ConfigImage::kGroupSlots; ++slot) {
            cache.folded[size_t(slot)] = foldedName(etsName(name, slot));
            cache.slotsOfKey[foldedKey(cache.folded[size_t(slot)])].append(slot);
            if (const char16_t first = cache.folded[size_t(slot)].front().unicode(); first < 0x80)
                cache.firsts.set(first);
        }
    }
    const std::vector<QString> &wanted = cache.folded;
    const QHash<size_t, QList<int>> &slotsOfKey = cache.slotsOfKey;
    std::vector<QList<const EtsEntry *>> byDescriptionOf(ConfigImage::kGroupSlots);
    std::vector<QList<const EtsEntry *>> byNameOf(ConfigImage::kGroupSlots);
    // The slots whose data names a Description holds. The reader shares one string among
    // the entries of one Description, and they mostly come one after the other: the words
    // of the string the entry before held are not read again.
    const auto slotsNamedIn = [](const QString &d, QVarLengthArray<int, 4> &slots) {
        slots.clear();
        auto wordChar = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
        for (qsizetype i = 0; i < d.size();) {
            if (!wordChar(d[i])) {
                ++i;
                continue;
            }
            qsizetype j = i;
            while (j < d.size() && wordChar(d[j]))
                ++j;
            if (j - i >= 5 && j - i <= 7 && QStringView(d).mid(i, 2).compare(QLatin1String("ch"), Qt::CaseInsensitive) == 0)
                if (const auto it = slotOfName.constFind(d.mid(i, j - i).toLower()); it != slotOfName.cend())
                    if (!slots.contains(*it))
                        slots.append(*it);
            i = j;
        }
    };
    QString lastDescription;
    QVarLengthArray<int, 4> named;
    for (const EtsEntry &e : ets.entries) {
        if (e.description().isEmpty()) {
            named.clear();
            lastDescription.clear();
        } else if (!(e.description().isSharedWith(lastDescription) && e.description().size() == lastDescription.size())) {
            slotsNamedIn(e.description(), named);
            lastDescription = e.description();
        }
        for (int slot : named)
            byDescriptionOf[size_t(slot)].append(&e);
        const QStringView entryName = e.nameView();
        qsizetype first = 0;
        while (first < entryName.size() && entryName[first].isSpace())
            ++first;
        if (first == entryName.size())
            continue; // no name
        if (const char16_t c = entryName[first].unicode(); c < 0x80 && !cache.firsts.test(c >= 'A' && c <= 'Z' ? c + 32 : c))
            continue;
        if (const auto it = slotsOfKey.constFind(foldedKey(entryName)); it != slotsOfKey.cend()) {
            const QString folded = foldedName(e.name());
            for (int slot : *it)
                if (folded == wanted[size_t(slot)])
                    byNameOf[size_t(slot)].append(&e);
        }
    }
    for (int slot = 0; slot < ConfigImage::kGroupSlots; ++slot) {
        QList<const EtsEntry *> found = distinct(byDescriptionOf[size_t(slot)]);
        if (found.size() > 1 && !prefix.isEmpty()) {
            QList<const EtsEntry *> named;
            for (const EtsEntry *e : found)
                if (foldedName(e->name()).startsWith(prefix + QLatin1Char(' ')))
                    named.append(e);
            if (!named.isEmpty())
                found = named; // else the field stays ambiguous and is refused
        }
        if (found.isEmpty())
            found = distinct(byNameOf[size_t(slot)]);
        if (found.isEmpty())
            continue;
        const QString label = etsFieldLabel(slot);
        if (found.size() > 1) {
            QStringList all;
            for (const EtsEntry *e : found)
                all.append(where(*e));
            result.refusals.append(
                QStringLiteral("%1: %2 Adressen für ein Feld: %3").arg(label).arg(found.size()).arg(all.join(QStringLiteral(", "))));
            continue;
        }
        const EtsEntry &e = *found.front();
        if (!e.address) {
            result.refusals.append(QStringLiteral("%1: %2 ist keine Gruppenadresse (Hauptgruppe 0–31, Mittelgruppe 0–7, "
                                                  "Untergruppe 0–255)")
                                       .arg(label, where(e)));
            continue;
        }
        if (e.address->main > 15) {
            result.refusals.append(QStringLiteral("%1: %2 liegt in Hauptgruppe %3; das Gerät nimmt nur die Hauptgruppen 0–15")
                                       .arg(label, where(e))
                                       .arg(e.address->main));
            continue;
        }
        if (e.address->value() == 0) {
            result.refusals.append(QStringLiteral("%1: %2 kann das Gerät nicht speichern (0/0/0 steht für ein leeres Feld)")
                                       .arg(label, where(e)));
            continue;
        }
        const GroupKind kind = groupKindOfSlot(slot);
        const EtsFieldType type = etsFieldType(kind);
        if (!etsTypeFits(kind, e)) {
            result.refusals.append(QStringLiteral("%1: %2 hat den Typ %3, das Feld nimmt DPT %4 (%5)")
                                       .arg(label, where(e), e.typeText())
                                       .arg(type.main)
                                       .arg(type.size));
            continue;
        }
        if (e.typeText().isEmpty())
            result.warnings.append(QStringLiteral("%1: %2 hat keinen Datenpunkttyp; übernommen, in ETS %3 eintragen")
                                       .arg(label, where(e), type.usual().text()));
        else if (e.types().isEmpty())
            result.warnings.append(QStringLiteral("%1: %2 hat den unlesbaren Typ '%3'; übernommen, in ETS %4 eintragen")
                                       .arg(label, where(e), e.typeText(), type.usual().text()));
        else if (!e.types().front().hasSub())
            result.warnings.append(QStringLiteral("%1: %2 hat nur den Haupttyp %3; übernommen, üblich ist %4")
                                       .arg(label, where(e), e.types().front().text(), type.usual().text()));
        else if (!(e.types().front() == type.usual()))
            result.warnings.append(QStringLiteral("%1: %2 hat den Typ %3; übernommen, üblich ist %4")
                                       .arg(label, where(e), e.types().front().text(), type.usual().text()));
        EtsAssigned a;
        a.slot = slot;
        a.address = *e.address;
        a.entry = &e;
        a.before = image.groupAddress(slot) & 0x7fff;
        result.assigned.append(a);
    }
    // One address on objects of different sizes is a fault of the plan, whichever field is
    // right: none of them is filled.
    QHash<int, QList<qsizetype>> byAddress;
    for (qsizetype i = 0; i < result.assigned.size(); ++i)
        byAddress[result.assigned[i].address.value32()].append(i);
    QList<bool> dropped(result.assigned.size(), false);
    if (byAddress.size() < result.assigned.size())
        for (qsizetype first = 0; first < result.assigned.size(); ++first) {
            // In slot order, each address once, at its first field.
            const QList<qsizetype> &fields = byAddress[result.assigned[first].address.value32()];
            if (fields.size() < 2 || fields.front() != first)
                continue;
            QStringList labels;
            QStringList sizes;
            for (qsizetype i : fields) {
                const QString size = etsFieldType(groupKindOfSlot(result.assigned[i].slot)).size;
                labels.append(etsFieldLabel(result.assigned[i].slot));
                if (!sizes.contains(size))
                    sizes.append(size);
            }
            if (sizes.size() < 2)
                continue;
            result.refusals.append(QStringLiteral("%1: %2 auf Objekten verschiedener Größe (%3)")
                                       .arg(labels.join(QStringLiteral(", ")), where(*result.assigned[first].entry),
                                            sizes.join(QStringLiteral(", "))));
            for (qsizetype i : fields)
                dropped[i] = true;
        }
    for (qsizetype i = result.assigned.size() - 1; i >= 0; --i)
        if (dropped[i])
            result.assigned.removeAt(i);
    return result;
}

} // namespace terrava
