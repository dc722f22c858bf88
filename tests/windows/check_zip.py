#!/usr/bin/env python3
"""Checks the portable zip's texts and programs: LIESMICH.txt and the Qt source note open right
in every Notepad (UTF-8 with a byte-order mark, CRLF line ends), the read-me says how to unblock
a downloaded zip and names the MSI, the Qt note names the exact Debian source version with the
command that fetches it and every configure option of the Qt build, and the programs in the
zip (stripped, perhaps signed) still carry their resources.

    check_zip.py PORTABLE.zip QT_BUILD_STAMP QT_DEBIAN_VERSION

Prints one line per finding; exits 1 when anything is off.
"""
import os
import sys
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_pe_resources  # noqa: E402


def notepad_faults(name, data):
    faults = []
    if not data.startswith(b"\xef\xbb\xbf"):
        faults.append("%s has no UTF-8 byte-order mark" % name)
    try:
        data.decode("utf-8")
    except UnicodeDecodeError as error:
        faults.append("%s is not UTF-8: %s" % (name, error))
    bare_lf = data.replace(b"\r\n", b"").count(b"\n")
    bare_cr = data.replace(b"\r\n", b"").count(b"\r")
    if bare_lf or bare_cr or not data.endswith(b"\r\n"):
        faults.append("%s: %d lines end in LF alone, %d in CR alone%s" % (
            name, bare_lf, bare_cr, "" if data.endswith(b"\r\n") else ", the last in neither"))
    return faults


def main(argv):
    if len(argv) != 4:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    zip_path, stamp_path, debian_version = argv[1:]
    top = os.path.basename(zip_path)[:-len(".zip")]
    with open(stamp_path) as f:
        options = [o for o in f.read().split(";", 2)[2].split() if o.startswith("-D")]
    faults = []
    with zipfile.ZipFile(zip_path) as z:
        names = set(z.namelist())

        def text(rel):
            path = "%s/%s" % (top, rel)
            if path not in names:
                faults.append("%s is missing" % path)
                return ""
            data = z.read(path)
            faults.extend(notepad_faults(path, data))
            return data.decode("utf-8", "replace").replace("\r\n", "\n")

        readme = text("LIESMICH.txt")
        for needed in ['"Eigenschaften"', '"Zulassen"', "Unblock-File .\\%s.zip" % top,
                       "Get-ChildItem -Recurse | Unblock-File", "msiexec /i %s.msi /qn" % top,
                       "msiexec /x %s.msi /qn" % top, "qt6-base " + debian_version]:
            if needed not in readme:
                faults.append("LIESMICH.txt does not say %r" % needed)
        source = text("Lizenzen/Qt/QUELLE.txt")
        for needed in ["apt-get source qt6-base=" + debian_version,
                       "package/qt6-base/%s/" % debian_version] + ["  %s\n" % o for o in options]:
            if needed not in source:
                faults.append("QUELLE.txt does not name %r" % needed.strip())
        for licence in ["Qt/LGPL-3.0-only.txt", "Qt/debian-copyright", "MinGW-w64/gcc-runtime.txt"]:
            if "%s/Lizenzen/%s" % (top, licence) not in names:
                faults.append("Lizenzen/%s is missing" % licence)

        # Found through the programs' import tables: terrava prints (PrintSupport), quvctl's
        # report lays out its PDF with the system's fonts (Gui and the platform plugin).
        for dll in ["Qt6Core.dll", "Qt6Gui.dll", "Qt6Widgets.dll", "Qt6Network.dll", "Qt6PrintSupport.dll",
                    "platforms/qwindows.dll"]:
            if "%s/%s" % (top, dll) not in names:
                faults.append("%s is missing" % dll)

        version = top.split("-")[2]
        for program in check_pe_resources.PROGRAMS:
            path = "%s/%s.exe" % (top, program)
            if path not in names:
                faults.append("%s is missing" % path)
                continue
            pe_faults = []
            pe = check_pe_resources.PeFile(z.read(path))
            check_pe_resources.check_version(pe, program, version, pe_faults)
            check_pe_resources.check_icon(pe, pe_faults)
            check_pe_resources.check_manifest(pe, version, pe_faults)
            faults.extend("%s: %s" % (path, f) for f in pe_faults)

    for fault in faults:
        print("%s: %s" % (zip_path, fault))
    if faults:
        return 1
    print("%s: read-me and Qt source note in UTF-8 with BOM and CRLF, Qt %s with %d options named, "
          "%d programs with their resources: ok" % (zip_path, debian_version, len(options),
                                                    len(check_pe_resources.PROGRAMS)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
