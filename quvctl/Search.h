#pragma once

#include "devicelink/SearchResponse.h"

#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <vector>

namespace quvctl {

// An IPv4 interface that a search also reaches by its directed broadcast address.
struct SearchInterface {
    QString name;
    QHostAddress broadcast;
    QHostAddress address; // the interface's own address and prefix: its subnet
    int prefixLength = 0;
};

// Every up interface with an IPv4 broadcast address.
std::vector<SearchInterface> broadcastInterfaces();

// One search response as the device list reads it.
struct SearchAnswer {
    QString entry;       // the device-list line
    QHostAddress address; // the address the device states
    QString addressText;  // the same in the list's form: the line's first 15 characters
    QString text1;
    QString text2;
    QHostAddress sender;
    QStringList interfaces; // with interfaces: those whose subnet holds the sender
    int unitsAtAddress = 1;
};

// The search's answers as quvctl lists them. Without interfaces every answer is one line,
// in the order of arrival, as in the window. With interfaces a device is listed once (by
// the address it states), with every interface whose subnet holds a sender of its answers.
std::vector<SearchAnswer> listAnswers(const std::vector<devicelink::SearchResponse> &responses,
                                      const std::vector<SearchInterface> &interfaces);

} // namespace quvctl
