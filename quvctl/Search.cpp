#include "quvctl/Search.h"

#include <QNetworkInterface>
#include <algorithm>

namespace quvctl {

std::vector<SearchInterface> broadcastInterfaces()
{
    std::vector<SearchInterface> out;
    const auto all = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : all) {
        const auto flags = iface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::CanBroadcast)
            || flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        const auto entries = iface.addressEntries();
        for (const QNetworkAddressEntry &entry : entries) {
            if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol || entry.broadcast().isNull())
                continue;
            out.push_back({iface.humanReadableName(), entry.broadcast(), entry.ip(), entry.prefixLength()});
        }
    }
    return out;
}

std::vector<SearchAnswer> listAnswers(const std::vector<devicelink::SearchResponse> &responses,
                                      const std::vector<SearchInterface> &interfaces)
{
    std::vector<SearchAnswer> answers;
    for (const devicelink::SearchResponse &response : responses) {
        SearchAnswer answer;
        answer.entry = response.line();
        answer.address = response.address;
        answer.addressText = devicelink::deviceAddressText(response.address);
        answer.text1 = response.text1;
        answer.text2 = response.text2;
        answer.sender = response.sender;
        if (interfaces.empty()) {
            answers.push_back(answer);
            continue;
        }
        QString arrivedOn;
        for (const SearchInterface &iface : interfaces) {
            if (response.sender.isInSubnet(iface.address, iface.prefixLength)) {
                arrivedOn = iface.name;
                break;
            }
        }
        auto known = std::find_if(answers.begin(), answers.end(),
                                  [&](const SearchAnswer &a) { return a.addressText == answer.addressText; });
        if (known != answers.end()) {
            if (!arrivedOn.isEmpty() && !known->interfaces.contains(arrivedOn))
                known->interfaces.append(arrivedOn);
            continue;
        }
        if (!arrivedOn.isEmpty())
            answer.interfaces.append(arrivedOn);
        answers.push_back(answer);
    }
    return answers;
}

} // namespace quvctl
