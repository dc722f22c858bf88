#pragma once

#include <QByteArray>
#include <QFile>
#include <QHostAddress>
#include <QString>

namespace quvsim {

// The machine-readable log: one JSON object per line with time (UTC, ISO 8601 with ms),
// device, port, direction ("in"/"out"), peer, keyword, length, outcome and, where there
// is one, detail. Each line is flushed at once so that a test can read it while the
// simulator runs.
class EventLog {
public:
    // "-" is standard output; an empty path logs nothing.
    bool open(const QString &path, QString *error);
    bool isOpen() const { return m_file.isOpen(); }

    struct Entry {
        QHostAddress device;
        quint16 port = 0;
        const char *direction = "in";
        QHostAddress peer;
        quint16 peerPort = 0;
        QByteArray keyword;
        qsizetype length = 0;
        QString outcome;
        QString detail;
    };
    void write(const Entry &entry);

    static QByteArray line(const Entry &entry);

private:
    QFile m_file;
};

} // namespace quvsim
