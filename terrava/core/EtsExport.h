#pragma once

#include "terrava/core/ConfigImage.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>
#include <memory>
#include <optional>

namespace terrava {

// A datapoint type as ETS names it: "DPST-1-1" (main and subtype), "DPT-5" (main type only).
struct EtsDatapointType {
    int main = 0;
    int sub = -1; // -1: main type only

    bool hasSub() const { return sub >= 0; }
    // "DPST-1-1" or "DPT-5", as ETS writes it.
    QString text() const;
    bool operator==(const EtsDatapointType &o) const { return main == o.main && sub == o.sub; }
};

// "DPST-1-1", "DPT-5", also "DPT-1.001" and "1.001" as other tools write it; nothing for
// anything else.
std::optional<EtsDatapointType> parseDatapointType(QStringView text);

// A three-level group address as ETS allows it: main 0-31, middle 0-7, sub 0-255.
struct EtsAddress {
    int main = 0;
    int middle = 0;
    int sub = 0;

    QString text() const; // "1/0/1"
    // The address as the unit stores it; only for main groups 0-15.
    GroupAddress value() const;
    bool operator==(const EtsAddress &o) const { return main == o.main && middle == o.middle && sub == o.sub; }
    bool operator<(const EtsAddress &o) const { return value32() < o.value32(); }
    int value32() const { return main << 11 | middle << 8 | sub; }
};

// "1/0/1" with each level in its range; nothing for anything else.
std::optional<EtsAddress> parseEtsAddress(QStringView text);
EtsAddress etsAddress(GroupAddress value);

struct EtsEntryTexts;

// One group address of an export.
struct EtsEntry {
    int line = 0;          // where its row or element starts, from 1
    std::optional<EtsAddress> address; // nothing when addressText() is not a three-level address in range

    // The address as the export writes it, and the group address's name. The entries of an
    // export share one text that holds them all (a building's export has tens of thousands),
    // and their descriptions and types, each once: the views and references live as long as
    // the entry or a copy of it, the strings made by name() and addressText() are the caller's.
    QStringView addressTextView() const;
    QStringView nameView() const;
    QString addressText() const { return addressTextView().toString(); }
    QString name() const { return nameView().toString(); }
    const QString &description() const;
    const QString &typeText() const; // as the export writes it, "" for none
    const QList<EtsDatapointType> &types() const; // what of typeText() could be read

private:
    friend struct EtsTextsBuilder;
    std::shared_ptr<const EtsEntryTexts> m_texts; // of the export; null for an entry made empty (or moved from)
    // Where in it (an export is read whole into memory: its text's size fits).
    qint32 m_addressAt = 0;
    qint32 m_addressSize = 0;
    qint32 m_nameAt = 0;
    qint32 m_nameSize = 0;
    qint32 m_kind = -1; // its description and type, -1 for none
};

// A row or element of an export that holds no group address the reader could take.
struct EtsRowFault {
    int line = 0;
    QString text; // German, without the line
};

// What an export holds, whatever its layout.
struct EtsExport {
    enum class Layout { Csv11, Csv31, Csv33, Xml };
    Layout layout = Layout::Csv11;
    bool header = false;      // a CSV's first line names its columns
    QChar separator;          // of a CSV
    bool utf8 = true;         // else Windows-1252
    QList<EtsEntry> entries;  // the group addresses (not the ranges), in the file's order
    QList<EtsRowFault> faults;

    // The entries of an address, in the file's order.
    QList<const EtsEntry *> at(const EtsAddress &address) const;
};

// Reads an ETS group-address export, recognised by its contents: the XML
// (GroupAddress-Export, nested GroupRange, GroupAddress leaves, with or without DPTs and
// Description), or the CSV in its layouts 1/1, 3/1 and 3/3, separated by tab, ";" or ",",
// with or without the header line (columns are then those of ETS's default order, found by
// their header names otherwise, English or German), in UTF-8 (with or without byte-order
// mark) when the bytes are valid UTF-8, else in Windows-1252. Raises quv::Error when the
// bytes are none of these (or more than 1 GiB); a row that cannot be read is a fault of its line.
EtsExport readEtsExport(const QByteArray &bytes);

} // namespace terrava
