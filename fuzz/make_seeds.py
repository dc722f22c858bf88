#!/usr/bin/env python3
"""Writes the small seed inputs of every fuzz target into fuzz/corpus/<target>/.

Each seed is a valid example in the target's input format (see the comment at the top of
each target): a search, an upload, a download, a firmware transfer, an image, a firmware
file, field texts, device exchanges. Run it again after changing a format."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(bytes(data))


def search_response(keyword, address, text1, text2):
    b = bytearray(256)
    b[0:len(keyword)] = keyword
    b[20:24] = bytes(address)
    b[24:24 + len(text1)] = text1
    b[69:69 + len(text2)] = text2
    return bytes(b[:69 + len(text2) + 1])


def default_image(address=(127, 0, 0, 1), name=b"4_fold_Quv"):
    img = bytearray(218)
    img[1:5] = bytes(address)
    img[5:9] = bytes((255, 255, 255, 0))
    img[9:13] = bytes((192, 168, 1, 1))
    img[13:17] = bytes((224, 0, 23, 12))
    img[17:17 + len(name)] = name
    for ch in range(4):
        struct.pack_into("<H", img, 61 + 2 * ch, 117)
    for ch in range(5):
        struct.pack_into("<H", img, 69 + 2 * ch, 20)
    struct.pack_into("<H", img, 79, 0xFFFF)
    struct.pack_into("<H", img, 81, 0x0A03)
    img[217] = 20
    return bytes(img)


# --- datagram targets: ops 0 datagram, 1 keyword, 2 gate, 3 select, 4 expiry, 5 command
def op_datagram(sender, data):
    return bytes([0, sender]) + struct.pack("<H", len(data)) + data


def op_keyword(sender, index, tail=b""):
    return bytes([1, sender, index, len(tail)]) + tail


# selections: 0 none, 1 127.0.0.1, 2 127.0.0.2, 3 127.1.2.3, 4 ::1, 5 + n the n-th answer
def op_select(index):
    return bytes([3, index])


EXPIRY = bytes([4])

# senders: 0 127.0.0.1, 1 127.0.0.2, 4 192.168.1.250, 7 ::ffff:127.0.0.2
# terrava keywords: 0 search response, 1 upload ack, 2 upload ready, 3 download ack
# commands: 5 0 search; 5 1 image text bits upload; 5 2 download
T = "fuzz_terrava_datagram"
SEARCH = bytes([5, 0])
write(T, "search", b"\x00" + SEARCH + op_datagram(0, search_response(b"QUV_SEARCH_RESPONSE", (127, 0, 0, 2), b"Saal", b"V2.10"))
      + op_datagram(4, search_response(b"QUV_SEARCH_RESPONSE", (192, 168, 1, 250), b"K\xfcche", b""))
      + op_select(5) + op_select(6) + EXPIRY)
write(T, "upload", b"\x00" + op_select(1) + bytes([5, 1, 0, 2, 2])
      + op_keyword(0, 2) + op_keyword(0, 1, b"extra") + EXPIRY)
write(T, "upload_image", b"\x00" + op_select(2) + bytes([5, 1, 2]) + default_image((127, 0, 0, 2)) + bytes([0, 0])
      + op_keyword(1, 2) + op_keyword(7, 2) + op_keyword(1, 1))
write(T, "declined", b"\x00" + op_select(1) + bytes([5, 1, 0, 1, 0]) + op_keyword(0, 2) + bytes([5, 1, 0, 3, 1]))
write(T, "download", b"\x00" + op_select(1) + bytes([5, 2])
      + op_datagram(0, b"QUV_DOWNLOAD_ACK" + default_image()) + op_keyword(0, 3, b"short"))
write(T, "foreign", b"\x01" + op_select(1)
      + op_datagram(4, b"QUV_DOWNLOAD_ACK" + bytes(range(218))) + op_keyword(2, 3, bytes(range(60))))
write(T, "closed", b"\x00" + op_keyword(0, 0, b"x" * 10) + op_datagram(0, b"") + op_datagram(2, b"\xff" * 300))
write(T, "unselected", b"\x01" + op_select(4) + bytes([5, 2]) + op_keyword(6, 1) + op_select(0) + bytes([5, 1, 0, 3, 2]))

# quvflash keywords: 0 search response, 1 upload ack, 2 upload ready; firmware index byte 0:
# 0 none, 1 one block, 2 three blocks, 3 two blocks (last one short), 4 255 blocks, 5 no firmware
# commands: 5 0 search; 5 1 update; 5 2 n load firmware n
Q = "fuzz_quvflash_datagram"
UPDATE = bytes([5, 1])
write(Q, "transfer3", b"\x02" + op_select(1) + UPDATE + op_keyword(0, 2) + op_keyword(0, 1) * 3 + EXPIRY)
write(Q, "transfer1", b"\x01" + op_select(1) + UPDATE + op_keyword(0, 2) + op_keyword(0, 1) + EXPIRY)
write(Q, "duplicate", b"\x03" + op_select(1) + UPDATE + op_keyword(0, 2) + op_keyword(0, 1)
      + op_keyword(0, 1) + op_keyword(0, 1))
write(Q, "restart", b"\x02" + op_select(1) + UPDATE + op_keyword(0, 2) + op_keyword(0, 1)
      + op_keyword(0, 2) + op_keyword(0, 1) + bytes([5, 2, 1]) + op_keyword(0, 1))
write(Q, "search", b"\x00" + bytes([5, 0]) + op_datagram(0, search_response(b"UPD_SEARCH_RESPONSE", (127, 0, 0, 1), b"Box", b"V1"))
      + op_select(5) + op_keyword(7, 2) + EXPIRY)
write(Q, "failure", b"\x01" + op_select(2) + UPDATE + op_keyword(1, 2) + EXPIRY + UPDATE + EXPIRY)
write(Q, "no_firmware", b"\x05" + op_select(1) + UPDATE + op_keyword(0, 2) + op_keyword(0, 1) + bytes([5, 2, 2])
      + op_keyword(0, 2))
write(Q, "big", b"\x04" + op_select(3) + UPDATE + op_keyword(3, 2) + op_keyword(3, 1) * 20)
# Five ready replies in one update: the fifth fails it; with the gate opened again a ready
# reply is passed over, also without firmware; the next update counts afresh.
AWAIT = bytes([2, 1])
write(Q, "give_up", b"\x02" + op_select(1) + UPDATE + op_keyword(0, 2) * 5 + AWAIT + op_keyword(0, 2)
      + bytes([5, 2, 5]) + op_keyword(0, 2) + bytes([5, 2, 1]) + UPDATE + op_keyword(0, 2) * 4 + op_keyword(0, 1))

# configuration images
C = "fuzz_config_image"
write(C, "startup", default_image((192, 168, 1, 250)))
write(C, "zero", bytes(218))
write(C, "ones", b"\xff" * 218)
write(C, "pattern", bytes((i * 7 + 3) & 0xFF for i in range(218)))

# firmware files
F = "fuzz_firmware_file"
head = b"\x04\x17\x00\x00\x04\x03\x02\x01\x00\x00\x00\x00"
write(F, "one_block", head + bytes(i & 0xFF for i in range(1024)))
write(F, "short_last", head + b"\x11" * (1024 + 600))
write(F, "header_only", head)
write(F, "other_order", b"\x00\x00\x17\x04\x01\x02\x03\x04" + bytes(4 + 1024))
write(F, "big", b"S" + head + struct.pack("<I", 255 * 1024) + b"\xa5\x5a")
write(F, "too_big", b"S" + head + struct.pack("<I", 255 * 1024 + 513) + b"\x01")

# field texts: mode byte, then values and text
D = "fuzz_field_codecs"
for i, text in enumerate([b"192.168.001.250", b"15.15.255", b" -17", b"01.2.003", b"2147483648", b"_1.2.__3"]):
    write(D, "text%d" % i, bytes([0]) + text)
write(D, "utf8", bytes([1]) + "Küche €".encode("utf-8"))
write(D, "utf16", bytes([2]) + "\ud800x".encode("utf-16-le", "surrogatepass"))

# ETS group-address exports: the CSV layouts, separators, encodings, the XML
E = "fuzz_ets_export"
def csv_line(cells, sep):
    return sep.join('"%s"' % c.replace('"', '""') for c in cells)
rows11 = [["Saal", "3/-/-"], ["Saal 3/0", "3/0/-"], ["Saal Kanal 1 Schalten 1", "3/0/1", "", "", "Ch1Sw1", "DPST-1-1", "Auto"],
          ["Küche \"Licht\"", "1/0/1", "", "", "", "DPT-5", "Auto"], ["Status", "3/0/31", "", "", "", "", "Auto"]]
head11 = ["Group name", "Address", "Central", "Unfiltered", "Description", "DatapointType", "Security"]
write(E, "csv11", ("\r\n".join(csv_line(r, ",") for r in [head11] + rows11) + "\r\n").encode("utf-8"))
write(E, "csv11_cp1252_tab", ("\r\n".join(csv_line(r, "\t") for r in rows11) + "\r\n").encode("cp1252"))
head31 = ["Hauptgruppe", "Mittelgruppe", "Untergruppe", "Adresse", "Zentral", "Durchgangsfilter", "Kommentar", "Beschreibung",
          "Datenpunkttyp", "Sicherheit"]
rows31 = [["Saal", "", "", "3/-/-"], ["", "Kanal 1", "", "3/0/-"], ["", "", "Saal Kanal 1 Dimmen 1", "3/0/11", "", "", "x", "", "DPST-3-7", ""]]
write(E, "csv31_german", b"\xef\xbb\xbf" + ("\r\n".join(csv_line(r, ";") for r in [head31] + rows31) + "\r\n").encode("utf-8"))
rows33 = [["Saal", "", "", "3", "", "", "", "", "", "", ""], ["", "", "Saal Kanal 1 Wert 1", "3", "0", "21", "", "", "", "DPST-5-1", ""]]
write(E, "csv33_noheader", ("\r\n".join(csv_line(r, ";") for r in rows33) + "\r\n").encode("utf-8"))
write(E, "xml", b'<?xml version="1.0" encoding="utf-8"?>\r\n<GroupAddress-Export xmlns="http://knx.org/xml/ga-export/01">\r\n'
      b'<GroupRange Name="Saal" RangeStart="6144" RangeEnd="8191"><GroupRange Name="Saal 3/0" RangeStart="6144" RangeEnd="6399">'
      b'<GroupAddress Name="Saal Kanal 1 Schalten 1" Address="3/0/1" Central="false" Unfiltered="false" Description="Ch1Sw1" '
      b'DPTs="DPST-1-1" /><GroupAddress Name="b" Address="3/0/2" DPTs="DPST-1-1, DPST-1-2" /><GroupAddress Name="old" Address="16/0/1" />'
      b'</GroupRange></GroupRange></GroupAddress-Export>\r\n')

# the device stand-in: ops 0 datagram, 1 keyword, 2 block, 3 upload, 4 command, 5 console
S = "fuzz_quvsim_device"
def sim_keyword(index, tail=b""):
    return bytes([1, index, len(tail)]) + tail
def sim_block(number, count, fill):
    return bytes([2, number, count, 0, fill, 2])
write(S, "search", b"\x00" + sim_keyword(0) + sim_keyword(5))
write(S, "upload", b"\x00" + sim_keyword(1) + bytes([3, 1, 1, 0]) + default_image() + sim_keyword(3) + sim_keyword(4))
write(S, "firmware", b"\x00" + sim_keyword(6) + sim_block(1, 2, 0x11) + sim_block(2, 2, 0x22) + sim_keyword(8))
write(S, "faults", b"\x01" + sim_keyword(6) + sim_block(1, 1, 0x33) + sim_keyword(8) + sim_keyword(4))
write(S, "commands", b"\x00" + bytes([4, 15]) + b"CH1:SetLevel:17" + bytes([4, 9]) + b"CH5:Dim:1"
      + bytes([5, 3, 0]) + bytes([5, 200, 2, 255]))
