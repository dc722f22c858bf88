#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHostAddress>
#include <QString>
#include <array>

namespace devicelink {

// The 256 bytes of a received datagram that a window looks at: zeroed, then filled with
// the first min(256, length) bytes. Bytes a short datagram does not supply read as zero.
class ReceiveBuffer {
public:
    static constexpr int kSize = 256;

    ReceiveBuffer() = default;
    explicit ReceiveBuffer(QByteArrayView datagram);

    const uchar *data() const { return m_bytes.data(); }
    uchar at(int offset) const { return m_bytes[size_t(offset)]; }

    // True when the first keyword.size() bytes are exactly the keyword's characters.
    bool startsWith(QByteArrayView keyword) const;

    // Single-byte text from offset to its first zero byte, never past the buffer's end.
    QString textAt(int offset) const;

private:
    std::array<uchar, kSize> m_bytes{};
};

} // namespace devicelink
