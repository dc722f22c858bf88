#!/usr/bin/env python3
"""Reads the tables of the built installer with msiinfo and checks them against the zip it was
made from: every file of the zip, the Start-menu entries, the firewall rules' actions and their
place in the sequence, the properties of the uninstall entry, the major upgrade and the
per-machine install under Program Files.

    check_msi.py PACKAGE.msi PORTABLE.zip VERSION

Prints one line per finding; exits 1 when anything is off.
"""
import os
import subprocess
import sys
import tempfile
import zipfile

PRODUCT = "Quv4-Werkzeuge"
VENDOR = "Quv4 Tools Team"
UPGRADE_CODE = "{8C08B434-1905-4418-9B07-6C15FFEC7AC3}"
# Start-menu entry (the window's name) and firewall rule of each program; quvctl has no window.
PROGRAMS = {
    "terrava.exe": "Quv4 - Konfig",
    "quvflash.exe": "Quv4 - Updater",
    "quvdirect.exe": "Quv4 - UDPDirect",
    "quvctl.exe": "Quv4 - quvctl",
}
SHORTCUTS = {"Quv4 - Konfig": "terrava.exe", "Quv4 - Updater": "quvflash.exe",
             "Quv4 - UDPDirect": "quvdirect.exe"}
# Custom action types: 51 sets a property (at once); 50 runs the program a property names, here
# deferred (0x400), as the system (0x800), its exit code ignored (0x40).
TYPE_SET_PROPERTY = 51
TYPE_NETSH = 50 + 0x40 + 0x400 + 0x800
NOT_ON_REMOVAL = 'REMOVE<>"ALL"'


def table(msi, name):
    """The rows of one table as dictionaries (msiinfo export: names, types, key, then rows).
    msiinfo writes the streams of binary columns into a folder where it runs: a scratch one."""
    with tempfile.TemporaryDirectory() as scratch:
        text = subprocess.run(["msiinfo", "export", os.path.abspath(msi), name], check=True,
                              capture_output=True, cwd=scratch).stdout.decode("utf-8")
    lines = text.split("\r\n") if "\r\n" in text else text.split("\n")
    columns = lines[0].split("\t")
    return [dict(zip(columns, line.split("\t"))) for line in lines[3:] if line]


def long_name(field):
    return field.split("|")[-1]


def main(argv):
    if len(argv) != 4:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    msi, zip_path, version = argv[1:]
    numbers = (version.split(".") + ["0", "0"])[:3]
    msi_version = ".".join(numbers)
    faults = []

    def expect(what, found, want):
        if found != want:
            faults.append("%s: %r, not %r" % (what, found, want))

    # The files: each of the zip's, by name and size, and nothing else.
    with zipfile.ZipFile(zip_path) as z:
        in_zip = sorted((i.filename.rsplit("/", 1)[-1], i.file_size) for i in z.infolist() if not i.is_dir())
    files = table(msi, "File")
    expect("files (name, size)", sorted((long_name(r["FileName"]), int(r["FileSize"])) for r in files), in_zip)

    # Per machine, 64-bit, under Program Files.
    props = {r["Property"]: r["Value"] for r in table(msi, "Property")}
    for prop, want in [("ALLUSERS", "1"), ("ProductName", PRODUCT), ("Manufacturer", VENDOR),
                       ("ProductVersion", msi_version), ("ARPNOMODIFY", "1")]:
        expect("property " + prop, props.get(prop), want)
    expect("upgrade code", props.get("UpgradeCode", "").upper(), UPGRADE_CODE)
    icons = [r["Name"] for r in table(msi, "Icon")]
    if props.get("ARPPRODUCTICON") not in icons:
        faults.append("the uninstall entry's icon %r is not in the Icon table %s" % (props.get("ARPPRODUCTICON"), icons))
    dirs = {r["Directory"]: r for r in table(msi, "Directory")}
    expect("install folder", (dirs.get("INSTALLDIR", {}).get("Directory_Parent"),
                              long_name(dirs.get("INSTALLDIR", {}).get("DefaultDir", ""))),
           ("ProgramFiles64Folder", PRODUCT))
    expect("Start-menu folder", (dirs.get("MenuFolder", {}).get("Directory_Parent"),
                                 long_name(dirs.get("MenuFolder", {}).get("DefaultDir", ""))),
           ("ProgramMenuFolder", PRODUCT))
    components = table(msi, "Component")
    not64 = [r["Component"] for r in components if not int(r["Attributes"]) & 256]
    expect("components not marked 64-bit", not64, [])
    summary = subprocess.run(["msiinfo", "suminfo", msi], check=True, capture_output=True).stdout.decode()
    template = [line.split(":", 1)[1].strip() for line in summary.splitlines() if line.startswith("Template:")]
    if not template or not template[0].startswith("x64;"):
        faults.append("summary template %s, not a 64-bit package" % template)

    # Start-menu entries under the window names, pointing at the installed programs.
    shortcuts = table(msi, "Shortcut")
    expect("Start-menu entries", sorted((long_name(r["Name"]), r["Target"], r["Directory_"]) for r in shortcuts),
           sorted((name, "[INSTALLDIR]" + exe, "MenuFolder") for name, exe in SHORTCUTS.items()))
    menu_component = {r["Component_"] for r in shortcuts}
    removed = {r["Component_"] for r in table(msi, "RemoveFile") if r["DirProperty"] == "MenuFolder"}
    if not menu_component or not menu_component <= removed:
        faults.append("the Start-menu folder is not removed with its entries")
    registry = table(msi, "Registry")
    expect("registry", [(r["Root"], r["Key"], r["Name"], r["Value"]) for r in registry],
           [("2", "Software\\%s\\%s" % (VENDOR, PRODUCT), "InstallDir", "[INSTALLDIR]")])

    # The firewall: netsh found in System64Folder, a rule deleted for each program before the
    # files are touched (install, repair, upgrade, removal) and made after they are placed
    # (not on removal), deferred and as the system.
    actions = {r["Action"]: r for r in table(msi, "CustomAction")}
    sequence = {r["Action"]: r for r in table(msi, "InstallExecuteSequence")}
    at = {name: int(r["Sequence"]) for name, r in sequence.items()}
    find = actions.get("FindNetsh", {})
    find_type = int(find.get("Type", "0"))
    expect("netsh (base type, deferred, property, value)",
           (find_type & 0x3F, bool(find_type & 0x400), find.get("Source"), find.get("Target")),
           (TYPE_SET_PROPERTY, False, "NETSH", "[System64Folder]netsh.exe"))
    if not at.get("CostFinalize", 0) < at.get("FindNetsh", 0) < at.get("InstallInitialize", 0):
        faults.append("FindNetsh is not between CostFinalize and InstallInitialize")
    for exe, name in PROGRAMS.items():
        rule = 'name="%s" program="[INSTALLDIR]%s"' % (name, exe)
        wanted = {
            "delete": ("advfirewall firewall delete rule " + rule, "",
                       at.get("InstallInitialize", 0), at.get("RemoveFiles", 0)),
            "add": ("advfirewall firewall add rule %s dir=in action=allow protocol=UDP profile=any enable=yes" % rule,
                    NOT_ON_REMOVAL, at.get("InstallFiles", 0), at.get("InstallFinalize", 0)),
        }
        found = [r for r in actions.values() if r["Type"] == str(TYPE_NETSH) and r["Source"] == "NETSH"
                 and ('name="%s"' % name) in r["Target"]]
        for kind, (command, condition, after, before) in wanted.items():
            rows = [r for r in found if r["Target"].startswith(command)]
            if len(rows) != 1:
                faults.append("%s: %d actions '%s' of type %d" % (exe, len(rows), command, TYPE_NETSH))
                continue
            step = sequence.get(rows[0]["Action"])
            if step is None:
                faults.append("%s: %s is in no sequence" % (exe, rows[0]["Action"]))
                continue
            expect("%s: condition of %s" % (exe, rows[0]["Action"]), step["Condition"], condition)
            if not after < int(step["Sequence"]) < before:
                faults.append("%s: %s at %s, not between %d and %d" % (exe, rows[0]["Action"], step["Sequence"], after, before))
        if len(found) != 2:
            faults.append("%s: %d firewall actions, not 2" % (exe, len(found)))

    # Major upgrade: older versions of the same code found and removed before the install.
    upgrades = table(msi, "Upgrade")
    older = [r for r in upgrades if r["UpgradeCode"].upper() == UPGRADE_CODE and r["VersionMax"] == msi_version
             and not int(r["Attributes"]) & 2]  # 2: OnlyDetect
    if not older:
        faults.append("no Upgrade row that removes older versions of %s" % UPGRADE_CODE)
    else:
        action = older[0]["ActionProperty"]
        if action not in props.get("SecureCustomProperties", "").split(";"):
            faults.append("%s is not a secure property" % action)
    if not at.get("InstallValidate", 0) < at.get("RemoveExistingProducts", 0) < at.get("InstallInitialize", 1 << 30):
        faults.append("RemoveExistingProducts is not between InstallValidate and InstallInitialize")

    for fault in faults:
        print("%s: %s" % (msi, fault))
    if faults:
        return 1
    print("%s: %d files as in the zip, %d Start-menu entries, %d firewall rules made and removed, "
          "version %s, upgrade code %s: ok" % (msi, len(files), len(shortcuts), len(PROGRAMS), msi_version, UPGRADE_CODE))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
