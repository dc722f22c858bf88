#include "devicelink/SearchAnswer.h"

#include "common/DottedQuad.h"
#include "devicelink/Discovery.h"
#include "devicelink/SearchNotes.h"
#include "devicelink/SilenceTexts.h"

namespace devicelink {

std::vector<SearchAnswer> listAnswers(const Discovery &discovery)
{
    std::vector<SearchAnswer> answers;
    const std::vector<SearchResponse> &responses = discovery.responses();
    for (size_t row = 0; row < responses.size(); ++row) {
        const SearchResponse &response = responses[row];
        const AnswerMarks marks = discovery.marks(row);
        SearchAnswer answer;
        static_cast<UnitIdentity &>(answer) = response;
        answer.entry = response.line();
        answer.addressText = quv::dottedQuadText(response.address);
        if (marks.adapter)
            answer.adapterAddress = marks.adapter->address();
        answer.foreignNetwork = marks.foreignNetwork;
        if (!marks.foreignNetwork.isEmpty())
            answer.marks << foreignNetworkText(marks.foreignNetwork);
        answer.unitsAtAddress = marks.unitsAtAddress;
        answer.silenceNote = foreignUnitMendText(response.address, marks).replace(QLatin1Char('\n'), QLatin1Char(' '));
        if (marks.unitsAtAddress > 1)
            answer.marks << doubledAddressText(marks.unitsAtAddress, response.address);
        answers.push_back(answer);
    }
    return answers;
}

QString silenceNoteFor(const std::vector<SearchAnswer> &answers, const QHostAddress &address)
{
    for (const SearchAnswer &a : answers)
        if (a.address == address)
            return a.silenceNote.isEmpty() ? devicelink::silentUnitMendText() : a.silenceNote;
    return QString();
}

} // namespace devicelink
