// Any text in any field, and any value through its text: fitting a text into a masked
// field, reading it back and converting it never crashes and raises nothing but the
// conversion error; every text the decoder writes converts back to its value; the typing
// rules keep a field's shape, also as keys, pastes and Escape arrive at an edited field;
// device names survive the 8-bit character set.
//
// Input: byte 0 chooses how the rest becomes a text (bit 0-1: Latin-1, UTF-8, UTF-16
// units, lone surrogates included); bytes 1-12 also give the values for the round trips
// and the cursor positions of the typing rules.
#include "fuzz/support/ByteReader.h"
#include "fuzz/support/FuzzApp.h"

#include "terrava/core/AddressCodecs.h"
#include "common/Cp1252.h"
#include "terrava/core/FieldEditor.h"
#include "terrava/core/ImageCodec.h"
#include "common/DottedQuad.h"

#include <algorithm>
#include <limits>

using namespace quvfuzz;
using namespace terrava;

namespace {

// A field kind is checked by arbitraryText only if it stands here, and a new kind also needs its
// own case in the switch there.
constexpr FieldKind kKinds[] = {FieldKind::Group, FieldKind::Individual, FieldKind::Ipv4, FieldKind::Number};

// Compares with the ASCII range because arbitrary Unicode arrives here and QChar::isDigit would
// also accept the digits of other scripts.
bool asciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The number rule as stated, apart from the product's code: blanks, a sign, digits.
std::optional<qint32> numberRule(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == QLatin1Char(' '))
        ++i;
    // The sign is noted before the index moves past it. One sign at most is skipped, so "--5"
    // leaves "-5" as digits and gives no value.
    const bool negative = i < text.size() && text[i] == QLatin1Char('-');
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        ++i;
    const QString digits = text.mid(i);
    // The test for empty is needed because std::all_of is true of an empty range; a lone "-" would
    // otherwise count as a number.
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), asciiDigit))
        return std::nullopt;
    // Leading zeros go, but the last digit stays: "000" becomes "0", and a long "0000000000007"
    // still means 7 instead of failing the length limit below.
    qsizetype zeros = 0;
    while (zeros + 1 < digits.size() && digits[zeros] == QLatin1Char('0'))
        ++zeros;
    const QString trimmed = digits.mid(zeros);
    // Keeps toLongLong from overflowing, where it would return 0 and make a huge number look like
    // a valid zero. Eleven digits still fit 64 bits and are left to the range check.
    if (trimmed.size() > 11)
        return std::nullopt;
    const qint64 magnitude = trimmed.toLongLong();
    // The sign is applied in 64 bits so that "-2147483648" passes although its magnitude alone
    // exceeds a qint32; "2147483648" is refused.
    const qint64 value = negative ? -magnitude : magnitude;
    if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return qint32(value);
}

QString viaField(FieldKind kind, const QString &text)
{
    return readBackText(kind, fitFieldText(kind, text));
}

// The field kinds draw from the one cursor stream in turn, so the bytes a kind gets depend on how
// many the kinds before it used.
void arbitraryText(const QString &text, ByteReader &cursors)
{
    for (const FieldKind kind : kKinds) {
        const FieldPattern &pattern = fieldPattern(kind);
        const QString cells = fitFieldText(kind, text);
        if (kind != FieldKind::Number) {
            // An address field has its pattern's length whatever the text's length. The loop below
            // relies on this, as it uses one index for both strings.
            FUZZ_CHECK(cells.size() == pattern.pattern.size(), "cells '%s'", qPrintable(cells));
            for (qsizetype i = 0; i < cells.size(); ++i) {
                const bool digitPlace = pattern.pattern[i] == QLatin1Char('N');
                FUZZ_CHECK(digitPlace ? (asciiDigit(cells[i]) || cells[i] == QLatin1Char(' ')) : cells[i] == QLatin1Char('.'),
                           "cell %lld of '%s'", qlonglong(i), qPrintable(cells));
            }
        } else {
            // A number field grows with the text but has at least three cells: "7" gives three, a
            // text of five characters gives five.
            FUZZ_CHECK(cells.size() == std::max<qsizetype>(3, text.size()), "number cells '%s'", qPrintable(cells));
        }
        const QString back = readBackText(kind, cells);
        const QString shown = shownText(cells);
        // Equal length means that a position in the shown text is the same position in the cells.
        FUZZ_CHECK(shown.size() == cells.size() && !shown.contains(QLatin1Char(' ')), "shown '%s'", qPrintable(shown));

        switch (kind) {
        case FieldKind::Group:
            // Both outcomes pass, an address with bit 15 clear or a ConversionError. An exception
            // of another type is not caught here and leaves the target.
            try {
                FUZZ_CHECK((textToGroupAddress(back) & 0x8000) == 0, "group address with bit 15");
            } catch (const ConversionError &e) {
                FUZZ_CHECK(e.failedText() == back, "failed text '%s' is not the field's '%s'",
                           qPrintable(e.failedText()), qPrintable(back));
            }
            break;
        case FieldKind::Individual:
            try {
                textToIndividualAddress(back);
            } catch (const ConversionError &e) {
                // The error may name just a part of the text, so containment is enough here, where
                // the group address asks for the whole text.
                FUZZ_CHECK(back.contains(e.failedText()), "failed text '%s' not in '%s'", qPrintable(e.failedText()),
                           qPrintable(back));
            }
            break;
        case FieldKind::Ipv4:
            try {
                textToIpAddress(back);
            } catch (const ConversionError &e) {
                FUZZ_CHECK(back.contains(e.failedText()), "failed text '%s' not in '%s'", qPrintable(e.failedText()),
                           qPrintable(back));
            }
            break;
        case FieldKind::Number: {
            const auto value = tryTextToNumber(back);
            // Compares optionals, so the two must agree on refusing a text as well as on the
            // value.
            FUZZ_CHECK(value == numberRule(back), "number rule differs on '%s'", qPrintable(back));
            bool raised = false;
            try {
                // If textToNumber returned a value where tryTextToNumber gave none, this
                // comparison with an empty optional would be false and the check would fail.
                FUZZ_CHECK(textToNumber(back) == value, "textToNumber differs");
            } catch (const ConversionError &e) {
                raised = true;
                FUZZ_CHECK(e.failedText() == back, "failed text");
            }
            FUZZ_CHECK(raised == !value.has_value(), "textToNumber raised %d for '%s'", raised, qPrintable(back));
            // Compares the rule once more on the text before fitting, which the field has not
            // shaped.
            FUZZ_CHECK(tryTextToNumber(text) == numberRule(text), "number rule differs on the raw text");
            break;
        }
        }

        // Typing on the field never changes its separators or reaches outside it.
        MaskedText typed(kind, cells);
        // The edits build on one another, but the cursor is drawn afresh in each step and does not
        // follow the result of the last one.
        for (int step = 0; step < 8; ++step) {
            // A cursor stands on a position of the field or just behind its end.
            const int cursor = int(cursors.u8() % (typed.cells().size() + 1));
            const int before = int(typed.cells().size());
            int result = 0;
            switch (cursors.u8() % 4) {
            case 0:
                result = typed.typeDigit(cursor, QChar(u'0' + step));
                break;
            case 1:
                result = typed.backspace(cursor);
                break;
            case 2:
                result = typed.deleteForward(cursor);
                break;
            default:
                // The range may be empty or end up to seven cells behind the field's end, so
                // blankRange has to cope with both.
                result = typed.blankRange(cursor, cursor + int(cursors.u8() % 8));
                break;
            }
            FUZZ_CHECK(result >= -1 && result <= typed.cells().size(), "cursor %d in %lld cells", result,
                       qlonglong(typed.cells().size()));
            if (kind != FieldKind::Number)
                FUZZ_CHECK(typed.cells().size() == before, "address field changed its length");
            else
                FUZZ_CHECK(typed.cells().size() <= before && typed.cells().size() >= std::min(before, 3),
                           "number field of %d cells became %lld", before, qlonglong(typed.cells().size()));
        }
        const int blank = firstBlankRequired(kind, typed.cells());
        FUZZ_CHECK(blank >= -1 && blank < pattern.pattern.size(), "first blank %d", blank);
        const int refused = leaveRefusedAt(kind, typed.cells(), cells);
        // Cells equal to the starting ones may be left even with blanks in them; once they differ,
        // the first required blank is where leaving is refused.
        FUZZ_CHECK(refused == (typed.cells() == cells ? -1 : blank), "leave refused at %d", refused);

        // Keys, Backspace, Delete, typing over a selection and pasting the text, as the field
        // gets them: the field keeps its shape, the cursor stays in it, a refusal points into
        // it, and Escape goes back to where editing began with nothing left to refuse.
        FieldEditor editor(kind);
        editor.setText(text);
        // Taken after setText, so it holds the fitted cells and not the raw text; this is what
        // undo is compared with at the end.
        const QString began = editor.cells();
        int at = 0;
        // Here the cursor carries over from step to step, as in real typing. Both bytes are read
        // in each step, even where the operation ignores the place.
        for (int step = 0; step < 24; ++step) {
            const int size = int(editor.cells().size());
            const uint8_t op = cursors.u8();
            const int place = int(cursors.u8() % (size + 1));
            static const char kKeys[] = "0123456789./";
            switch (op % 8) {
            case 0:
                at = place;
                break;
            case 1:
                at = editor.backspace(at);
                break;
            case 2:
                at = editor.deleteForward(at);
                break;
            case 3:
                // The place may lie before the cursor, so min and max put the selection in order;
                // equal positions make it empty. The operation byte also picks the key: 11 gives
                // case 3 and the key "/".
                at = editor.typeOver(std::min(at, place), std::max(at, place), QLatin1Char(kKeys[op % 12])).cursor;
                break;
            case 4: {
                const int pasted = editor.paste(std::min(at, place), std::max(at, place), text);
                // A negative result from paste is no position, so the cursor stays where it was.
                at = pasted >= 0 ? pasted : at;
                break;
            }
            case 5:
                at = editor.completeTyping(at);
                break;
            default:
                at = editor.typeKey(at, QLatin1Char(kKeys[op % 12])).cursor;
                break;
            }
            // Unlike the MaskedText steps above, -1 is not allowed here, because the cursor is
            // passed straight into the next step.
            FUZZ_CHECK(at >= 0 && at <= editor.cells().size(), "cursor %d in %lld cells", at,
                       qlonglong(editor.cells().size()));
            if (kind != FieldKind::Number) {
                FUZZ_CHECK(editor.cells().size() == pattern.pattern.size(), "edited field changed its length");
                for (qsizetype i = 0; i < editor.cells().size(); ++i)
                    FUZZ_CHECK((pattern.pattern[i] == QLatin1Char('.')) == (editor.cells()[i] == QLatin1Char('.')),
                               "separator moved in '%s'", qPrintable(editor.cells()));
            }
            const int refusedAt = editor.leaveRefusedAt();
            FUZZ_CHECK(refusedAt >= -1 && refusedAt < editor.cells().size(), "refused at %d", refusedAt);
        }
        // A single undo has to take back all the steps above.
        editor.undo();
        FUZZ_CHECK(editor.cells() == began && editor.leaveRefusedAt() < 0, "Escape does not go back");
    }

    // A device name never takes more than 39 bytes and its bytes come back as they were.
    const QByteArray name = deviceNameToBytes(text);
    FUZZ_CHECK(name.size() <= 39, "name of %lld bytes", qlonglong(name.size()));
    // The comparison starts from the bytes, not the text, since a text cut to 39 bytes could not
    // come back whole.
    FUZZ_CHECK(deviceNameToBytes(deviceNameFromBytes(name)) == name, "name bytes do not survive");
}

void decodedTexts(ByteReader &in)
{
    const quint16 group = in.u16();
    FUZZ_CHECK(textToGroupAddress(viaField(FieldKind::Group, groupAddressToText(group))) == (group & 0x7FFF),
               "group address %04x", group);
    const quint16 individual = in.u16();
    const IpOctets octets{in.u8(), in.u8(), in.u8(), in.u8()};
    const qint32 number = qint32(in.u32());
    const quint16 volume = in.u16();
    try {
        FUZZ_CHECK(textToIndividualAddress(viaField(FieldKind::Individual, individualAddressToText(individual)))
                       == individual,
                   "individual address %04x", individual);
        FUZZ_CHECK(textToIpAddress(viaField(FieldKind::Ipv4, quv::dottedQuadText(octets))) == octets, "IPv4 address");
        FUZZ_CHECK(textToNumber(viaField(FieldKind::Number, QString::number(number))) == number, "number %d", number);
        FUZZ_CHECK(volumeToCode(textToNumber(viaField(FieldKind::Number, volumeCodeToText(volume)))) == (volume & 0xFF),
                   "volume code %04x", volume);
    } catch (const ConversionError &e) {
        FUZZ_CHECK(false, "a decoded text does not convert: %s", e.what());
    }
}

QString textOf(uint8_t mode, const QByteArray &bytes)
{
    switch (mode % 3) {
    case 0:
        return QString::fromLatin1(bytes);
    case 1:
        return QString::fromUtf8(bytes);
    default:
        // Takes the bytes as UTF-16 units in the machine's byte order, without validating them. An
        // odd last byte is dropped: five bytes give two units.
        return QString(reinterpret_cast<const QChar *>(bytes.constData()), bytes.size() / 2);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ByteReader in(data, size);
    const uint8_t mode = in.u8();
    // Starts at byte 1 without advancing the first reader, so the same bytes serve again as text
    // and cursors. The size tests keep an empty input from wrapping size - 1 around.
    ByteReader values(data + (size > 0 ? 1 : 0), size > 0 ? size - 1 : 0);
    decodedTexts(values);
    const QByteArray rest = in.rest();
    // Reads from the buffer that rest owns, so rest must outlive the call below.
    ByteReader cursors(reinterpret_cast<const uint8_t *>(rest.constData()), size_t(rest.size()));
    // Only the text is limited to 256 bytes; the cursors may draw on the whole remainder.
    arbitraryText(textOf(mode, rest.left(256)), cursors);
    return 0;
}
