#!/usr/bin/env python3
"""Reads the resource section of Windows program files and checks what Explorer, the firewall's
prompt and IT inventories show of them: the version information, the icon in all its sizes
and the application manifest; the kind of program (window or console) along with them.

    check_pe_resources.py VERSION PROGRAM.exe...

Prints one line per program and finding; exits 1 when anything is off.
"""
import struct
import sys
import xml.etree.ElementTree as ET

# What each program must say of itself: its description (German, as Explorer shows it) and
# its subsystem (2: a window program, 3: a console program).
PROGRAMS = {
    "terrava": ("Quv4 Konfiguration", 2),
    "quvflash": ("Quv4 Firmware-Update", 2),
    "quvdirect": ("Quv4 Direktsteuerung", 2),
    "quvctl": ("Quv4 Kommandozeile", 3),
}
COMPANY = "Quv4 Tools Team"
PRODUCT = "Quv4-Werkzeuge"
COPYRIGHT = "\u00a9 2026 Quv4 Tools Team"
ICON_SIZES = {16, 20, 24, 32, 40, 48, 64, 256}
# Windows 7, 8, 8.1, 10 and 11 (the last two share one identifier).
SUPPORTED_OS = {
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",
}
RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24


class PeFile:
    """The headers, sections and resource tree of a 64-bit PE file."""

    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise ValueError("no MZ header")
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("no PE signature")
        self.machine, sections, _, _, _, opt_size, _ = struct.unpack_from("<HHIIIHH", data, pe + 4)
        opt = pe + 24
        if struct.unpack_from("<H", data, opt)[0] != 0x20B:
            raise ValueError("not a PE32+ (64-bit) file")
        self.subsystem = struct.unpack_from("<H", data, opt + 68)[0]
        dirs = struct.unpack_from("<I", data, opt + 108)[0]
        self.sections = []
        table = opt + opt_size
        for i in range(sections):
            vsize, va, raw_size, raw = struct.unpack_from("<IIII", data, table + 40 * i + 8)
            self.sections.append((va, max(vsize, raw_size), raw))
        self.resources = {}
        if dirs > 2:
            rva, size = struct.unpack_from("<II", data, opt + 112 + 8 * 2)
            if rva and size:
                self._walk(self.offset(rva), 0, [])

    def offset(self, rva):
        for va, size, raw in self.sections:
            if va <= rva < va + size:
                return raw + rva - va
        raise ValueError("address %#x lies in no section" % rva)

    def _name(self, base, entry_name):
        if entry_name & 0x80000000:
            at = base + (entry_name & 0x7FFFFFFF)
            length = struct.unpack_from("<H", self.data, at)[0]
            return self.data[at + 2:at + 2 + 2 * length].decode("utf-16-le")
        return entry_name

    def _walk(self, base, at, path):
        named, ids = struct.unpack_from("<HH", self.data, base + at + 12)
        for i in range(named + ids):
            name, target = struct.unpack_from("<II", self.data, base + at + 16 + 8 * i)
            key = path + [self._name(base, name)]
            if target & 0x80000000:
                self._walk(base, target & 0x7FFFFFFF, key)
            else:
                rva, size = struct.unpack_from("<II", self.data, base + target)
                start = self.offset(rva)
                self.resources[tuple(key)] = self.data[start:start + size]

    def of_type(self, kind):
        """{name: bytes} of every resource of one type (any language)."""
        return {key[1]: value for key, value in self.resources.items() if key[0] == kind}


def version_nodes(data, at=0):
    """One node of a VS_VERSIONINFO tree: (key, value, children, end)."""
    length, value_length, kind = struct.unpack_from("<HHH", data, at)
    end = at + length
    key_end = at + 6
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[at + 6:key_end].decode("utf-16-le")
    pos = (key_end + 2 + 3) & ~3
    value_bytes = value_length * 2 if kind == 1 else value_length
    value = data[pos:pos + value_bytes]
    pos = (pos + value_bytes + 3) & ~3
    children = []
    while pos < end:
        child = version_nodes(data, pos)
        children.append(child)
        pos = (child[3] + 3) & ~3
    return key, value, children, end


def check_version(pe, name, version, faults):
    blocks = pe.of_type(RT_VERSION)
    if len(blocks) != 1:
        faults.append("%d version resources instead of one" % len(blocks))
        return
    key, fixed, children, _ = version_nodes(next(iter(blocks.values())))
    if key != "VS_VERSION_INFO" or struct.unpack_from("<I", fixed)[0] != 0xFEEF04BD:
        faults.append("version resource without VS_FIXEDFILEINFO")
        return
    numbers = [int(p) for p in version.split(".")] + [0] * (4 - len(version.split(".")))
    ms, ls = (numbers[0] << 16) | numbers[1], (numbers[2] << 16) | numbers[3]
    file_ms, file_ls, prod_ms, prod_ls = struct.unpack_from("<IIII", fixed, 8)
    if (file_ms, file_ls) != (ms, ls) or (prod_ms, prod_ls) != (ms, ls):
        faults.append("fixed version %d.%d.%d.%d, not %s" % (
            file_ms >> 16, file_ms & 0xFFFF, file_ls >> 16, file_ls & 0xFFFF, version))
    file_os, file_type = struct.unpack_from("<II", fixed, 32)
    if (file_os, file_type) != (0x40004, 1):
        faults.append("file OS %#x, type %d (not a Windows NT application)" % (file_os, file_type))

    strings, translation = {}, None
    for child_key, child_value, grandchildren, _ in children:
        if child_key == "StringFileInfo":
            for table_key, _, entries, _ in grandchildren:
                if table_key.lower() != "040704b0":
                    faults.append("string table %s, not German/Unicode (040704b0)" % table_key)
                for entry_key, entry_value, _, _ in entries:
                    strings[entry_key] = entry_value.decode("utf-16-le").rstrip("\0")
        elif child_key == "VarFileInfo":
            for var_key, var_value, _, _ in grandchildren:
                if var_key == "Translation":
                    translation = struct.unpack_from("<HH", var_value)
    if translation != (0x0407, 1200):
        faults.append("translation %s, not German/Unicode (0x407, 1200)" % (translation,))
    padded = ".".join(str(n) for n in numbers)
    expected = {
        "CompanyName": COMPANY,
        "FileDescription": PROGRAMS[name][0],
        "FileVersion": padded,
        "InternalName": name,
        "LegalCopyright": COPYRIGHT,
        "OriginalFilename": name + ".exe",
        "ProductName": PRODUCT,
        "ProductVersion": version,
    }
    for field, want in expected.items():
        if strings.get(field) != want:
            faults.append("%s is %r, not %r" % (field, strings.get(field), want))


def check_icon(pe, faults):
    groups = pe.of_type(RT_GROUP_ICON)
    if list(groups) != ["IDI_ICON1"]:
        faults.append("icon groups %s, not the one IDI_ICON1 that Qt gives its windows" % list(groups))
        return
    group = groups["IDI_ICON1"]
    reserved, kind, count = struct.unpack_from("<HHH", group)
    icons = pe.of_type(RT_ICON)
    sizes = set()
    for i in range(count):
        width, height, _, _, _, bits, size, icon_id = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i)
        width, height = width or 256, height or 256
        sizes.add(width)
        image = icons.get(icon_id)
        if image is None or len(image) != size:
            faults.append("icon %dx%d: image %d missing or of the wrong size" % (width, height, icon_id))
            continue
        if image[:8] == b"\x89PNG\r\n\x1a\n":
            png_width, png_height = struct.unpack_from(">II", image, 16)
            if (png_width, png_height) != (width, height):
                faults.append("icon %dx%d holds a PNG of %dx%d" % (width, height, png_width, png_height))
            continue
        header, bmp_width, bmp_height, _, bmp_bits = struct.unpack_from("<IiiHH", image)
        if (header, bmp_width, bmp_height, bmp_bits) != (40, width, 2 * height, 32):
            faults.append("icon %dx%d: bitmap %dx%d at %d bits" % (width, height, bmp_width, bmp_height // 2, bmp_bits))
            continue
        # The picture itself: transparent corners around an opaque body, not an empty render.
        alpha = image[40 + 3:40 + 4 * width * height:4]
        if not (any(a == 0 for a in alpha) and any(a == 255 for a in alpha)):
            faults.append("icon %dx%d is blank or has no transparent corners" % (width, height))
    if (reserved, kind) != (0, 1) or sizes != ICON_SIZES:
        faults.append("icon sizes %s, not %s" % (sorted(sizes), sorted(ICON_SIZES)))


def check_manifest(pe, version, faults):
    manifests = pe.of_type(RT_MANIFEST)
    if list(manifests) != [1]:
        faults.append("manifests %s, not the one of ID 1 that Windows reads at start" % list(manifests))
        return
    root = ET.fromstring(manifests[1])

    def texts(local):
        return [e.text.strip() if e.text else "" for e in root.iter() if e.tag.split("}")[-1] == local]

    def attrs(local, attribute):
        return [e.get(attribute) for e in root.iter() if e.tag.split("}")[-1] == local]

    numbers = version.split(".") + ["0"] * (4 - len(version.split(".")))
    checks = [
        ("execution level", attrs("requestedExecutionLevel", "level"), ["asInvoker"]),
        ("DPI awareness", [t.split(",")[0].strip() for t in texts("dpiAwareness")], ["PerMonitorV2"]),
        ("DPI awareness before Windows 10", texts("dpiAware"), ["true/pm"]),
        ("long paths", texts("longPathAware"), ["true"]),
        ("supported systems", sorted(i.lower() for i in attrs("supportedOS", "Id")), sorted(SUPPORTED_OS)),
        ("assembly version", attrs("assemblyIdentity", "version"), [".".join(numbers)]),
    ]
    for what, found, want in checks:
        if found != want:
            faults.append("manifest %s: %s, not %s" % (what, found, want))


def main(argv):
    if len(argv) < 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    version, failed = argv[1], False
    for path in argv[2:]:
        name = path.replace("\\", "/").rsplit("/", 1)[-1].rsplit(".", 1)[0]
        faults = []
        try:
            with open(path, "rb") as f:
                pe = PeFile(f.read())
            if pe.machine != 0x8664:
                faults.append("machine %#x, not x86-64" % pe.machine)
            if pe.subsystem != PROGRAMS[name][1]:
                faults.append("subsystem %d, not %d" % (pe.subsystem, PROGRAMS[name][1]))
            check_version(pe, name, version, faults)
            check_icon(pe, faults)
            check_manifest(pe, version, faults)
        except (OSError, ValueError, KeyError, struct.error, ET.ParseError) as error:
            faults.append("unreadable: %r" % (error,))
        for fault in faults:
            print("%s: %s" % (path, fault))
        if not faults:
            print("%s: version %s, %d icon sizes, manifest: ok" % (path, version, len(ICON_SIZES)))
        failed = failed or bool(faults)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
