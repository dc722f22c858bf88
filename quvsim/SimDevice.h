#pragma once

#include "quvsim/DirectCommandParser.h"
#include "quvsim/Faults.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QHostAddress>
#include <QString>
#include <array>
#include <vector>

namespace quvsim {

inline constexpr int kConfigSize = 218;
inline constexpr int kUploadPacketSize = 17 + kConfigSize; // header + image
inline constexpr int kBlockSize = 1024;
inline constexpr int kBlockPacketSize = 17 + kBlockSize;
// Response layout: address bytes at 20, first text at 24, second text at 69.
inline constexpr int kResponseAddressOffset = 20;
inline constexpr int kResponseText1Offset = 24;
inline constexpr int kResponseText2Offset = 69;
inline constexpr int kResponseText1Max = kResponseText2Offset - kResponseText1Offset - 1;
inline constexpr int kResponseText2Max = 255 - kResponseText2Offset;

using ConfigBytes = std::array<uchar, kConfigSize>;

struct DeviceIdentity {
    QHostAddress address;
    QByteArray name = "4_fold_Quv";  // first text of the search response, name in the image
    QByteArray version = "V1.00";    // second text of the search response
    int blockTimeMs = 0;             // time taken to store a firmware block before its acknowledgement
    QByteArray versionAfterUpdate;   // the second text after a complete firmware update; empty: unchanged
};

// The image that the configuration window's start-up values encode to, with the given
// address at 1..4 and the given name at 17.
ConfigBytes defaultConfiguration(const QHostAddress &address, const QByteArray &name);

// What a device made of one received datagram.
struct DatagramOutcome {
    QByteArray keyword;       // what the datagram was taken as; empty when nothing known
    bool accepted = false;
    QString detail;           // why it was rejected, or what it did
    std::vector<OutgoingDatagram> replies;
    bool changed = false;     // the state that a dump holds has changed
};

// One simulated device: takes a datagram, changes its state, returns its replies. No
// sockets: the simulator carries the datagrams.
class SimDevice {
public:
    explicit SimDevice(DeviceIdentity identity, const FaultPlan *faults = nullptr);

    // A datagram on the device port (search, configuration, firmware).
    DatagramOutcome handleControl(QByteArrayView datagram);
    // A datagram on the direct control port.
    DatagramOutcome handleDirect(QByteArrayView datagram);

    const DeviceIdentity &identity() const { return m_identity; }
    const ConfigBytes &configuration() const { return m_config; }
    const ChannelStates &channels() const { return m_channels; }
    // The payload of the last complete firmware transfer (block count × 1024 bytes).
    const QByteArray &firmware() const { return m_firmware; }
    int firmwareUpdates() const { return m_firmwareUpdates; }
    int configurationUploads() const { return m_uploads; }
    int commandsAccepted() const { return m_commandsAccepted; }
    int commandsRejected() const { return m_commandsRejected; }

    // The first text that search responses carry: the name in the current image.
    QByteArray currentName() const;

private:
    DatagramOutcome searchResponse(QByteArrayView requestKeyword, QByteArrayView responseKeyword);
    DatagramOutcome uploadPacket(QByteArrayView datagram);
    DatagramOutcome firmwareBlock(QByteArrayView datagram);
    void reply(DatagramOutcome &outcome, QByteArrayView keyword, QByteArray data);

    DeviceIdentity m_identity;
    const FaultPlan *m_faults;
    QHash<QByteArray, int> m_replyCounts;

    ConfigBytes m_config{};
    bool m_uploadPrepared = false;
    bool m_uploadPending = false;
    ConfigBytes m_pendingConfig{};
    int m_uploads = 0;

    bool m_firmwarePrepared = false;
    int m_blockCount = 0;
    int m_blocksReceived = 0;
    QByteArray m_incomingFirmware;
    QByteArray m_firmware;
    int m_firmwareUpdates = 0;

    ChannelStates m_channels{};
    int m_commandsAccepted = 0;
    int m_commandsRejected = 0;
};

} // namespace quvsim
