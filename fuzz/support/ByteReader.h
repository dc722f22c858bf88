#pragma once

#include <QByteArray>
#include <cstddef>
#include <cstdint>

namespace quvfuzz {

// Reads a fuzz input from the front, so that seed files can be written by hand: one
// byte per choice, 16-bit values little-endian. Past the end everything reads as zero.
class ByteReader {
public:
    ByteReader(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}

    bool atEnd() const { return m_pos >= m_size; }
    size_t remaining() const { return m_size - m_pos; }

    uint8_t u8() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    uint16_t u16()
    {
        const uint16_t lo = u8();
        return uint16_t(lo | (uint16_t(u8()) << 8));
    }
    uint32_t u32()
    {
        const uint32_t lo = u16();
        return lo | (uint32_t(u16()) << 16);
    }
    // Up to n bytes (fewer at the end of the input).
    QByteArray bytes(size_t n)
    {
        const size_t take = n < remaining() ? n : remaining();
        QByteArray out(reinterpret_cast<const char *>(m_data + m_pos), qsizetype(take));
        m_pos += take;
        return out;
    }
    QByteArray rest() { return bytes(remaining()); }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_pos = 0;
};

} // namespace quvfuzz
