/*
 * Spells out the keywords that datagrams are built from and recognised by, in a QUV and a UPD set,
 * and gives the port number they belong to.
 */
#pragma once

#include <QByteArrayView>

namespace devicelink {

// Keywords on port 5044. Keyword datagrams carry the characters only, no terminator.
inline constexpr QByteArrayView kQuvSearchRequest = "QUV_SEARCH_REQUEST";
inline constexpr QByteArrayView kQuvSearchResponse = "QUV_SEARCH_RESPONSE";
// Exactly ten characters, which fills the keyword field of PacketHeader with nothing cut off.
inline constexpr QByteArrayView kQuvPrepare = "QUV_PREPAR";
inline constexpr QByteArrayView kQuvUploadReady = "QUV_UPLOAD_READY";
// Also the beginning of the READY and ACK keywords: ReceiveBuffer::startsWith, which compares only
// the keyword's own length, finds it in those too.
inline constexpr QByteArrayView kQuvUpload = "QUV_UPLOAD";
inline constexpr QByteArrayView kQuvUploadAck = "QUV_UPLOAD_ACK";
inline constexpr QByteArrayView kQuvStart = "QUV_START";
inline constexpr QByteArrayView kQuvDownloadRequest = "QUV_DOWNLOAD_REQ";
inline constexpr QByteArrayView kQuvDownloadAck = "QUV_DOWNLOAD_ACK";

inline constexpr QByteArrayView kUpdSearchRequest = "UPD_SEARCH_REQUEST";
inline constexpr QByteArrayView kUpdSearchResponse = "UPD_SEARCH_RESPONSE";
inline constexpr QByteArrayView kUpdPrepare = "UPD_PREPAR";
inline constexpr QByteArrayView kUpdUploadReady = "UPD_UPLOAD_READY";
inline constexpr QByteArrayView kUpdUpload = "UPD_UPLOAD";
inline constexpr QByteArrayView kUpdUploadAck = "UPD_UPLOAD_ACK";
inline constexpr QByteArrayView kUpdStart = "UPD_START";

inline constexpr quint16 kDevicePort = 5044;

} // namespace devicelink
