#include "quvsim/SimDevice.h"

#include "devicelink/Keywords.h"
#include "devicelink/PacketHeader.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace quvsim {

using namespace devicelink;

namespace {

// The configuration record's bytes, read and written here by their offsets on purpose,
// without terrava's ConfigImage and codecs: the stand-in is an independent reading of the
// record, so that a fault in the product's image code is not mirrored by the device it is
// tested against (an offset moved in ConfigImage fails the end-to-end tests instead of
// passing on both sides).
constexpr int kNameOffset = 17;
constexpr int kNameField = 40;
constexpr int kFlagsOffset = 57;
constexpr int kLevelOffset = 69;

void putAddress(uchar *dst, const QHostAddress &address)
{
    qToBigEndian(address.toIPv4Address(), dst);
}

// Every keyword, longest first, so that a datagram that only begins with a keyword is
// logged under the longest one it begins with ("QUV_UPLOAD_ACK", not "QUV_UPLOAD").
const std::vector<QByteArrayView> &knownKeywords()
{
    static const std::vector<QByteArrayView> keywords = [] {
        std::vector<QByteArrayView> k = {kQuvSearchRequest, kQuvSearchResponse, kQuvPrepare,  kQuvUploadReady,
                                         kQuvUpload,        kQuvUploadAck,      kQuvStart,    kQuvDownloadRequest,
                                         kQuvDownloadAck,   kUpdSearchRequest,  kUpdSearchResponse, kUpdPrepare,
                                         kUpdUploadReady,   kUpdUpload,         kUpdUploadAck, kUpdStart};
        std::stable_sort(k.begin(), k.end(), [](QByteArrayView a, QByteArrayView b) { return a.size() > b.size(); });
        return k;
    }();
    return keywords;
}

bool isRequest(QByteArrayView keyword)
{
    return keyword == kQuvSearchRequest || keyword == kQuvPrepare || keyword == kQuvStart
        || keyword == kQuvDownloadRequest || keyword == kUpdSearchRequest || keyword == kUpdPrepare
        || keyword == kUpdStart;
}

DatagramOutcome rejected(QByteArrayView keyword, const QString &why)
{
    DatagramOutcome h;
    h.keyword = keyword.toByteArray();
    h.detail = why;
    return h;
}

DatagramOutcome accepted(QByteArrayView keyword, const QString &what = QString())
{
    DatagramOutcome h;
    h.keyword = keyword.toByteArray();
    h.accepted = true;
    h.detail = what;
    return h;
}

// Packet keyword with its terminating zero byte.
bool beginsPacket(QByteArrayView datagram, QByteArrayView keyword)
{
    // The size test makes the index valid. The zero byte keeps longer keywords apart: in
    // QUV_UPLOAD_ACK an underscore follows QUV_UPLOAD, so it is not taken for an upload packet.
    return datagram.size() > keyword.size() && datagram.startsWith(keyword) && datagram[keyword.size()] == '\0';
}

} // namespace

ConfigBytes defaultConfiguration(const QHostAddress &address, const QByteArray &name)
{
    ConfigBytes c{};
    c[0] = 0;                          // DHCP off
    putAddress(&c[1], address);
    const uchar subnet[4] = {255, 255, 255, 0};
    const uchar gateway[4] = {192, 168, 1, 1};
    const uchar multicast[4] = {224, 0, 23, 12};
    std::memcpy(&c[5], subnet, 4);
    std::memcpy(&c[9], gateway, 4);
    std::memcpy(&c[13], multicast, 4);
    // At most 39 bytes go into the 40-byte field, so at least one zero of the cleared image
    // remains as terminator; a longer name is cut.
    std::memcpy(&c[kNameOffset], name.constData(), size_t(std::min<qsizetype>(name.size(), kNameField - 1)));
    for (int ch = 0; ch < 4; ++ch)
        qToLittleEndian<quint16>(117, &c[size_t(61 + 2 * ch)]);   // volume 20
    for (int ch = 0; ch < 5; ++ch)
        qToLittleEndian<quint16>(20, &c[size_t(kLevelOffset + 2 * ch)]);
    qToLittleEndian<quint16>(0xFFFF, &c[79]);         // individual address 15.15.255
    c[217] = 20;                       // switching pause
    return c;
}

// The fault plan is borrowed and must outlive the device; null means that replies go out
// unaltered.
SimDevice::SimDevice(DeviceIdentity identity, const FaultPlan *faults)
    : m_identity(std::move(identity)), m_faults(faults)
{
    m_config = defaultConfiguration(m_identity.address, m_identity.name);
    for (int ch = 0; ch < kChannelCount; ++ch) {
        ChannelState &state = m_channels[size_t(ch)];
        state.level = qFromLittleEndian<quint16>(&m_config[size_t(kLevelOffset + 2 * ch)]);
        // Only four flag bytes fit between 57 and the next field at 61, so a channel from index 4
        // on gets a level but no flags. A flag byte of 3 sets both automatic and priorityMaster.
        if (ch < 4) {
            state.automatic = (m_config[size_t(kFlagsOffset + ch)] & 1) != 0;
            state.priorityMaster = (m_config[size_t(kFlagsOffset + ch)] & 2) != 0;
        }
    }
}

QByteArray SimDevice::currentName() const
{
    const auto *begin = reinterpret_cast<const char *>(&m_config[kNameOffset]);
    return QByteArray(begin, qstrnlen(begin, kNameField));
}

void SimDevice::reply(DatagramOutcome &outcome, QByteArrayView keyword, QByteArray data)
{
    OutgoingDatagram r;
    r.keyword = keyword.toByteArray();
    r.data = std::move(data);
    const int occurrence = ++m_replyCounts[r.keyword];
    if (!m_faults) {
        outcome.replies.push_back(std::move(r));
        return;
    }
    for (OutgoingDatagram &out : m_faults->apply(m_identity.address, std::move(r), occurrence))
        outcome.replies.push_back(std::move(out));
}

DatagramOutcome SimDevice::searchResponse(QByteArrayView requestKeyword, QByteArrayView responseKeyword)
{
    const QByteArray text1 = currentName().left(kResponseText1Max);
    const QByteArray text2 = m_identity.version.left(kResponseText2Max);
    QByteArray data(kResponseText2Offset + text2.size() + 1, '\0');
    std::memcpy(data.data(), responseKeyword.data(), size_t(responseKeyword.size()));
    putAddress(reinterpret_cast<uchar *>(data.data()) + kResponseAddressOffset, m_identity.address);
    std::memcpy(data.data() + kResponseText1Offset, text1.constData(), size_t(text1.size()));
    std::memcpy(data.data() + kResponseText2Offset, text2.constData(), size_t(text2.size()));
    DatagramOutcome h = accepted(requestKeyword);
    reply(h, responseKeyword, data);
    return h;
}

DatagramOutcome SimDevice::handleControl(QByteArrayView datagram)
{
    if (datagram == kQuvSearchRequest)
        return searchResponse(kQuvSearchRequest, kQuvSearchResponse);
    if (datagram == kUpdSearchRequest)
        return searchResponse(kUpdSearchRequest, kUpdSearchResponse);

    if (datagram == kQuvPrepare) {
        m_uploadPrepared = true;
        m_uploadPending = false;
        DatagramOutcome h = accepted(kQuvPrepare);
        reply(h, kQuvUploadReady, kQuvUploadReady.toByteArray());
        return h;
    }
    if (beginsPacket(datagram, kQuvUpload))
        return uploadPacket(datagram);
    if (datagram == kQuvStart) {
        if (!m_uploadPending)
            return rejected(kQuvStart, QStringLiteral("no configuration received since QUV_PREPAR"));
        m_config = m_pendingConfig;
        m_uploadPrepared = false;
        m_uploadPending = false;
        ++m_uploads;
        DatagramOutcome h = accepted(kQuvStart, QStringLiteral("configuration applied"));
        h.changed = true;
        return h;
    }
    if (datagram == kQuvDownloadRequest) {
        QByteArray data = kQuvDownloadAck.toByteArray();
        data.append(reinterpret_cast<const char *>(m_config.data()), kConfigSize);
        DatagramOutcome h = accepted(kQuvDownloadRequest);
        reply(h, kQuvDownloadAck, data);
        return h;
    }

    if (datagram == kUpdPrepare) {
        m_firmwarePrepared = true;
        m_blockCount = 0;
        m_blocksReceived = 0;
        m_incomingFirmware.clear();
        DatagramOutcome h = accepted(kUpdPrepare);
        reply(h, kUpdUploadReady, kUpdUploadReady.toByteArray());
        return h;
    }
    if (beginsPacket(datagram, kUpdUpload))
        return firmwareBlock(datagram);
    if (datagram == kUpdStart) {
        if (!m_firmwarePrepared || m_blockCount == 0 || m_blocksReceived != m_blockCount)
            return rejected(kUpdStart, QStringLiteral("firmware incomplete: %1 of %2 blocks")
                                           .arg(m_blocksReceived)
                                           .arg(m_blockCount));
        m_firmware = m_incomingFirmware;
        m_incomingFirmware.clear();
        m_firmwarePrepared = false;
        ++m_firmwareUpdates;
        if (!m_identity.versionAfterUpdate.isEmpty())
            m_identity.version = m_identity.versionAfterUpdate;
        DatagramOutcome h = accepted(kUpdStart, QStringLiteral("firmware of %1 blocks kept").arg(m_blockCount));
        h.changed = true;
        return h;
    }

    for (QByteArrayView keyword : knownKeywords()) {
        if (!datagram.startsWith(keyword))
            continue;
        if (keyword == kQuvUpload || keyword == kUpdUpload)
            return rejected(keyword, QStringLiteral("packet keyword without its header"));
        if (isRequest(keyword))
            return rejected(keyword, QStringLiteral("%1 bytes after the keyword").arg(datagram.size() - keyword.size()));
        return rejected(keyword, QStringLiteral("a reply keyword, not a request"));
    }
    return rejected(QByteArrayView(), QStringLiteral("unknown datagram"));
}

DatagramOutcome SimDevice::uploadPacket(QByteArrayView datagram)
{
    if (datagram.size() != kUploadPacketSize)
        return rejected(kQuvUpload, QStringLiteral("%1 bytes, not %2").arg(datagram.size()).arg(kUploadPacketSize));
    const auto header = PacketHeader::parse(reinterpret_cast<const uchar *>(datagram.data()), datagram.size());
    if (!header || header->blockNumber != 1 || header->blockCount != 1 || header->payloadLength != kConfigSize)
        return rejected(kQuvUpload, QStringLiteral("header is not QUV_UPLOAD,0,1,1,218"));
    if (!m_uploadPrepared)
        return rejected(kQuvUpload, QStringLiteral("no QUV_PREPAR before the packet"));
    std::memcpy(m_pendingConfig.data(), datagram.data() + PacketHeader::kSize, kConfigSize);
    m_uploadPending = true;
    DatagramOutcome h = accepted(kQuvUpload);
    reply(h, kQuvUploadAck, kQuvUploadAck.toByteArray());
    return h;
}

DatagramOutcome SimDevice::firmwareBlock(QByteArrayView datagram)
{
    if (datagram.size() != kBlockPacketSize)
        return rejected(kUpdUpload, QStringLiteral("%1 bytes, not %2").arg(datagram.size()).arg(kBlockPacketSize));
    const auto header = PacketHeader::parse(reinterpret_cast<const uchar *>(datagram.data()), datagram.size());
    if (!header || header->payloadLength != kBlockSize)
        return rejected(kUpdUpload, QStringLiteral("length field is not 1024"));
    if (!m_firmwarePrepared)
        return rejected(kUpdUpload, QStringLiteral("no UPD_PREPAR before the block"));
    const int number = header->blockNumber;
    const int count = header->blockCount;
    if (count == 0)
        return rejected(kUpdUpload, QStringLiteral("block count 0"));
    if (m_blocksReceived > 0 && count != m_blockCount)
        return rejected(kUpdUpload, QStringLiteral("block count %1, earlier blocks said %2").arg(count).arg(m_blockCount));
    if (number != m_blocksReceived + 1)
        return rejected(kUpdUpload, QStringLiteral("block %1, expected %2").arg(number).arg(m_blocksReceived + 1));
    if (number > count)
        return rejected(kUpdUpload, QStringLiteral("block %1 beyond the count %2").arg(number).arg(count));
    m_blockCount = count;
    ++m_blocksReceived;
    m_incomingFirmware.append(datagram.data() + PacketHeader::kSize, kBlockSize);
    DatagramOutcome h = accepted(kUpdUpload, QStringLiteral("block %1 of %2").arg(number).arg(count));
    reply(h, kUpdUploadAck, kUpdUploadAck.toByteArray());
    // The block is stored before it is acknowledged; the device goes on taking other
    // datagrams meanwhile.
    for (OutgoingDatagram &r : h.replies)
        r.delayMs += m_identity.blockTimeMs;
    return h;
}

DatagramOutcome SimDevice::handleDirect(QByteArrayView datagram)
{
    DatagramOutcome h;
    h.keyword = datagram.first(std::min<qsizetype>(datagram.size(), 32)).toByteArray();
    QString why;
    const auto command = parseDirectCommand(datagram, &why);
    // Counted either way, and the count is part of the dumped state.
    h.changed = true;
    if (!command) {
        ++m_commandsRejected;
        h.detail = why;
        return h;
    }
    applyDirectCommand(m_channels, *command);
    ++m_commandsAccepted;
    h.accepted = true;
    return h;
}

} // namespace quvsim
