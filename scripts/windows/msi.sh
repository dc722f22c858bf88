#!/usr/bin/env bash
# Makes the Windows installer from the portable zip, on Linux with msitools' wixl:
#   scripts/windows/msi.sh ZIP OUT_DIR          prints the MSI's path on its last line
# Every file of the zip goes to C:\Program Files\Quv4-Werkzeuge (per machine; the component
# list is generated from the zip's folder), the three windows get Start-menu entries under
# their window names, and an inbound UDP rule of Windows' firewall for each program is made on
# install and removed on removal (netsh, run by the installer as the system; wixl has no
# firewall extension). One fixed upgrade code: a newer version replaces an older one.
# For IT: msiexec /i quv4-tools-VERSION-win64.msi /qn   and   msiexec /x ... /qn
set -euo pipefail
zip="$(realpath "$1")"
out="$(mkdir -p "$2" && cd "$2" && pwd)"
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
vendor="$(sed -n 's/^set(QUV_VENDOR "\(.*\)")/\1/p' "$repo/cmake/QuvConventions.cmake")"
product="$(sed -n 's/^set(QUV_PRODUCT_NAME "\(.*\)")/\1/p' "$repo/cmake/QuvConventions.cmake")"
[ -n "$vendor" ] && [ -n "$product" ] \
  || { echo "msi.sh: QUV_VENDOR or QUV_PRODUCT_NAME not found in cmake/QuvConventions.cmake" >&2; exit 1; }
# The zip's name gives the version: quv4-tools-VERSION-win64.
name="$(basename "$zip" .zip)"
msi="$out/$name.msi"
version="$(sed -n 's/^quv4-tools-\([0-9.]*\)-win64$/\1/p' <<<"$name")"
[ -n "$version" ] || { echo "msi.sh: $zip is not named quv4-tools-VERSION-win64.zip" >&2; exit 1; }
# Windows Installer compares three numbers. QUV_MSI_VERSION gives others (the upgrade test
# makes a next version of the same zip).
IFS=. read -r v1 v2 v3 _ <<<"$version"
msi_version="${QUV_MSI_VERSION:-${v1}.${v2:-0}.${v3:-0}}"

# The same code for every version, so that each replaces the one installed before it.
upgrade_code="8c08b434-1905-4418-9b07-6c15ffec7ac3"

# The programs: file, the name of the Start-menu entry and of the firewall rule (the window's
# name; quvctl has no window and so no entry), and the entry's description.
programs=(
  "terrava.exe|Quv4 - Konfig|Quv4-Geräte suchen, konfigurieren, hochladen und speichern"
  "quvflash.exe|Quv4 - Updater|Firmware-Datei prüfen und auf ein Quv4-Gerät übertragen"
  "quvdirect.exe|Quv4 - UDPDirect|Textbefehle direkt an ein Quv4-Gerät senden, mit Sweep-Test"
  "quvctl.exe|Quv4 - quvctl|"
)

stage="$(mktemp -d "${TMPDIR:-/tmp}/quv-msi.XXXXXX")"
trap 'rm -rf "$stage"' EXIT
unzip -q "$zip" -d "$stage/files"
src="$stage/files/$name"
[ -f "$src/terrava.exe" ] || { echo "msi.sh: $zip holds no folder $name with the programs" >&2; exit 1; }
# The icon of the entry in "Apps & Features": the configuration program's own.
wrestool -x -t 14 "$src/terrava.exe" > "$stage/quv4.ico"
[ -s "$stage/quv4.ico" ] || { echo "msi.sh: terrava.exe holds no icon" >&2; exit 1; }

# Every file of the zip, folder by folder, in a fixed order (wixl-heat's identifiers are
# hashes of the paths, so the same zip gives the same file, folder and component names).
(cd "$stage" && find "files/$name" -type f -printf '%h\t%p\n' | LC_ALL=C sort | cut -f2) \
  | wixl-heat -p "files/$name/" --component-group ProgramFiles --directory-ref INSTALLDIR --var var.SourceDir \
  | sed 's/<Component \(.*\)Guid="\*">/<Component \1Guid="*" Win64="yes">/' > "$stage/files.wxs"

# Each folder, the installation folder and Lizenzen (which holds only folders) included,
# is removed on removal once empty: a component of its own per folder, with a GUID drawn
# from the folder's identifier (a hash of its path), so it stays the same from build to build.
folders="" folder_refs=""
for dir in INSTALLDIR $(grep -o '<Directory Id="[^"]*"' "$stage/files.wxs" | cut -d'"' -f2); do
  guid="$(printf 'quv4-folder-%s' "$dir" | md5sum | sed -E 's/^(.{8})(.{4})(.{4})(.{4})(.{12}).*/\1-\2-\3-\4-\5/')"
  folders+="
    <DirectoryRef Id=\"$dir\">
      <Component Id=\"Folder_$dir\" Guid=\"$guid\" Win64=\"yes\">
        <CreateFolder/><RemoveFolder Id=\"Remove_$dir\" On=\"uninstall\"/>
      </Component>
    </DirectoryRef>"
  folder_refs+="
      <ComponentRef Id=\"Folder_$dir\"/>"
done

xml() { sed -e 's/&/\&amp;/g' -e 's/"/\&quot;/g' -e 's/</\&lt;/g' -e 's/>/\&gt;/g' <<<"$1"; }
netsh='advfirewall firewall'
# netsh is found where Windows keeps it (System64Folder, known once the folders are costed).
actions="
    <CustomAction Id=\"FindNetsh\" Property=\"NETSH\" Value=\"[System64Folder]netsh.exe\"/>"
# The sequence numbers place the deletions right after InstallInitialize (1500) and the
# additions right after InstallFiles (4000) of wixl's standard sequence (wixl places custom
# actions by number only).
sequence="
      <Custom Action=\"FindNetsh\" Sequence=\"1001\"/>"
shortcuts="" delete_at=1501 add_at=4001
for entry in "${programs[@]}"; do
  IFS='|' read -r exe title description <<<"$entry"
  id="${exe%.exe}"
  rule="name=&quot;$(xml "$title")&quot; program=&quot;[INSTALLDIR]$exe&quot;"
  if [ -n "$description" ]; then
    shortcuts+="
        <Shortcut Id=\"Menu_$id\" Name=\"$(xml "$title")\" Description=\"$(xml "$description")\"
                  Target=\"[INSTALLDIR]$exe\" WorkingDirectory=\"INSTALLDIR\"/>"
  fi
  # The rule of an earlier install (a repair, an upgrade) goes before the new one is made,
  # and on removal; a failure of netsh (no firewall service) does not stop the install.
  # (wixl knows no rollback actions: an install that fails after this point leaves the rules.)
  # "Not on removal" is written REMOVE<>"ALL": Wine's installer reads NOT (REMOVE~="ALL") as
  # false when REMOVE is not set; Windows reads both alike.
  actions+="
    <CustomAction Id=\"FirewallDelete_$id\" Property=\"NETSH\" Execute=\"deferred\" Impersonate=\"no\" Return=\"ignore\"
                  ExeCommand=\"$netsh delete rule $rule\"/>
    <CustomAction Id=\"FirewallAdd_$id\" Property=\"NETSH\" Execute=\"deferred\" Impersonate=\"no\" Return=\"ignore\"
                  ExeCommand=\"$netsh add rule $rule dir=in action=allow protocol=UDP profile=any enable=yes description=&quot;$(xml "$product"): UDP vom Gerät (Suche, Konfiguration, Update, Direktsteuerung)&quot;\"/>"
  sequence+="
      <Custom Action=\"FirewallDelete_$id\" Sequence=\"$delete_at\"/>
      <Custom Action=\"FirewallAdd_$id\" Sequence=\"$add_at\">REMOVE&lt;&gt;\"ALL\"</Custom>"
  delete_at=$((delete_at + 1))
  add_at=$((add_at + 1))
done

cat > "$stage/product.wxs" <<WXS
<?xml version="1.0" encoding="utf-8"?>
<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">
  <Product Id="*" Name="$(xml "$product")" Manufacturer="$(xml "$vendor")" Version="$msi_version"
           Language="1031" Codepage="1252" UpgradeCode="$upgrade_code">
    <Package InstallerVersion="500" Compressed="yes" InstallScope="perMachine" SummaryCodepage="1252" Languages="1031"
             Description="$(xml "$product") $version" Manufacturer="$(xml "$vendor")"
             Comments="Konfiguration, Firmware-Update und Direktsteuerung von Quv4-Geräten"/>
    <MajorUpgrade DowngradeErrorMessage="Eine neuere Version der $(xml "$product") ist schon installiert."/>
    <Media Id="1" Cabinet="quv4.cab" EmbedCab="yes"/>

    <Icon Id="quv4.ico" SourceFile="quv4.ico"/>
    <Property Id="ARPPRODUCTICON" Value="quv4.ico"/>
    <Property Id="ARPCONTACT" Value="$(xml "$vendor")"/>
    <Property Id="ARPCOMMENTS" Value="Konfiguration, Firmware-Update und Direktsteuerung von Quv4-Geräten"/>
    <Property Id="ARPNOMODIFY" Value="1"/>
    <Property Id="ARPNOREPAIR" Value="1"/>

    <Directory Id="TARGETDIR" Name="SourceDir">
      <Directory Id="ProgramFiles64Folder">
        <Directory Id="INSTALLDIR" Name="$(xml "$product")"/>
      </Directory>
      <Directory Id="ProgramMenuFolder">
        <Directory Id="MenuFolder" Name="$(xml "$product")"/>
      </Directory>
    </Directory>

    <DirectoryRef Id="MenuFolder">
      <Component Id="StartMenu" Guid="7c104643-ee7f-43cd-98f6-9fcdf0f13ac0" Win64="yes">$shortcuts
        <RemoveFolder Id="MenuFolder" On="uninstall"/>
        <RegistryValue Root="HKLM" Key="Software\\$(xml "$vendor")\\$(xml "$product")" Name="InstallDir"
                       Type="string" Value="[INSTALLDIR]" KeyPath="yes"/>
      </Component>
    </DirectoryRef>
$folders
$actions

    <InstallExecuteSequence>$sequence
    </InstallExecuteSequence>

    <Feature Id="Complete" Title="$(xml "$product")" Level="1">
      <ComponentGroupRef Id="ProgramFiles"/>
      <ComponentRef Id="StartMenu"/>$folder_refs
    </Feature>
  </Product>
</Wix>
WXS

rm -f "$msi"
# wixl takes the sources by paths relative to where it runs.
(cd "$stage" && wixl -a x64 -D SourceDir="files/$name" -o "$msi" product.wxs files.wxs >wixl.log 2>&1) \
  || { cat "$stage/wixl.log" >&2; echo "msi.sh: wixl failed" >&2; exit 1; }
# QUV_MSI_KEEP_WXS=1 keeps the two descriptions beside the MSI, to read what wixl was given.
if [ -n "${QUV_MSI_KEEP_WXS:-}" ]; then cp "$stage/product.wxs" "$stage/files.wxs" "$out/"; fi
files="$(grep -c '<File ' "$stage/files.wxs")"
echo "quv windows: $msi ($(( $(stat -c %s "$msi") / 1024 / 1024 )) MB, $files files, version $msi_version)" >&2
echo "$msi"
