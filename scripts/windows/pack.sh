#!/usr/bin/env bash
# Packs the Windows programs with everything they load into one zip: unzip and run, no
# installer, no registry, no settings.
#   scripts/windows/pack.sh WINDOWS_BUILD_DIR QT_PREFIX OUT_DIR   prints the zip's path last
# Each program's DLLs are found by following its import table (and that of every DLL
# taken) through Qt's bin folder and the compiler's runtime; Windows' own DLLs stay out.
set -euo pipefail
build="$1"
qt="$2"
out="$(mkdir -p "$3" && cd "$3" && pwd)"
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
version="$(sed -n 's/^project(quv4tools VERSION \([0-9.]*\).*/\1/p' "$repo/CMakeLists.txt")"
name="quv4-tools-${version}-win64"
objdump=x86_64-w64-mingw32-objdump
strip=x86_64-w64-mingw32-strip
gcc_dlls="$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")"
search=("$qt/bin" "$gcc_dlls" /usr/x86_64-w64-mingw32/lib)

stage="$(mktemp -d "${TMPDIR:-/tmp}/quv-pack.XXXXXX")"
trap 'rm -rf "$stage"' EXIT
dir="$stage/$name"
mkdir -p "$dir/platforms" "$dir/styles" "$dir/translations"

for tool in terrava quvflash quvdirect quvctl; do
  cp "$build/$tool/$tool.exe" "$dir/"
done
cp "$qt/plugins/platforms/qwindows.dll" "$dir/platforms/"
cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$dir/styles/"

# Qt's German texts, where the programs look for them first (translations/ beside them).
qm=/usr/share/qt6/translations/qtbase_de.qm
[ -f "$qm" ] || { echo "pack.sh: $qm is missing (qt6-translations-l10n)" >&2; exit 1; }
cp "$qm" "$dir/translations/"

# The DLLs every binary needs, followed to the end.
declare -A taken=()
queue=("$dir"/*.exe "$dir"/platforms/*.dll "$dir"/styles/*.dll)
while [ "${#queue[@]}" -gt 0 ]; do
  file="${queue[0]}"
  queue=("${queue[@]:1}")
  while read -r dll; do
    key="${dll,,}"
    [ -n "${taken[$key]:-}" ] && continue
    taken[$key]=1
    for d in "${search[@]}"; do
      if [ -f "$d/$dll" ]; then
        cp "$d/$dll" "$dir/"
        queue+=("$dir/$dll")
        break
      fi
    done
  done < <("$objdump" -p "$file" | sed -n 's/^\s*DLL Name: //p')
done

"$strip" --strip-unneeded "$dir"/*.exe "$dir"/*.dll "$dir"/platforms/*.dll "$dir"/styles/*.dll
# Signed when a certificate is given (scripts/windows/sign.sh says which variables).
"$repo/scripts/windows/sign.sh" "$dir"/*.exe "$dir"/*.dll "$dir"/platforms/*.dll "$dir"/styles/*.dll >&2

# Texts that every Notepad opens right: UTF-8 with a byte-order mark, CRLF line ends.
notepad_text() { printf '\xef\xbb\xbf'; sed 's/$/\r/'; }

# Licences of what ships beside the programs: Qt (LGPL 3; Debian's qt6-base source, whose
# copyright file lists the bundled zlib, PCRE2, HarfBuzz, FreeType and libpng), the
# compiler's runtime (GCC runtime library exception) and winpthreads.
mkdir -p "$dir/Lizenzen/Qt" "$dir/Lizenzen/MinGW-w64"
cp "$qt"/licences/* "$dir/Lizenzen/Qt/"
cp /usr/share/doc/gcc-mingw-w64-base/copyright "$dir/Lizenzen/MinGW-w64/gcc-runtime.txt"
cp /usr/share/doc/mingw-w64-x86-64-dev/copyright "$dir/Lizenzen/MinGW-w64/mingw-w64-runtime.txt"

# Which Qt source exactly, built how, and where to get it: from the stamp of the Qt build
# ("qt DEBIAN_VERSION; COMPILER_VERSION; OPTIONS...") and Debian's source description.
stamp="$(cat "$qt/.quv-stamp")"
qt_debian="$(sed -n 's/^qt \([^;]*\);.*/\1/p' <<<"$stamp")"
qt_compiler="$(cut -d';' -f2 <<<"$stamp" | tr -d ' ')"
qt_options="$(cut -d';' -f3- <<<"$stamp" | tr ' ' '\n' | sed -n 's/^-D/  -D/p')"
[ -n "$qt_debian" ] && [ -n "$qt_options" ] || { echo "pack.sh: $qt/.quv-stamp names no Qt version and options" >&2; exit 1; }
qt_upstream="${qt_debian%%+*}"
dsc="$(dirname "$qt")/src/qt6-base_${qt_debian}.dsc"
sums=""
[ -f "$dsc" ] && sums="$(sed -n '/^Checksums-Sha256:/,/^[^ ]/{/^ /p}' "$dsc" | awk '{print "  " $1 "  " $3}')"
notepad_text > "$dir/Lizenzen/Qt/QUELLE.txt" <<TEXT
Qt in den Quv4-Werkzeugen

Version: Qt ${qt_upstream}, gebaut aus Debians Quellpaket qt6-base, Version ${qt_debian}
(die Quellen von Qt ${qt_upstream} ohne die nicht freien Teile, dazu Debians Änderungen aus
debian/patches). Lizenz: LGPL 3 (LGPL-3.0-only.txt); die Urheber und Lizenzen der darin
mitgebauten Bibliotheken (zlib, PCRE2, HarfBuzz, FreeType, libpng, ...) nennt debian-copyright.

Die Quellen:
- auf einem Debian-Rechner mit deb-src-Einträgen in den Paketquellen:
    apt-get source qt6-base=${qt_debian}
- im Snapshot-Archiv von Debian, das jede je veröffentlichte Version aufbewahrt:
    Paket qt6-base, Version ${qt_debian} (package/qt6-base/${qt_debian}/)
${sums:+- die Dateien der Quelle (SHA-256):
$sums
}
Gebaut für Windows (x86-64) mit MinGW-w64 GCC ${qt_compiler} und CMake, mit diesen Optionen:
${qt_options}

Die DLLs Qt6Core, Qt6Gui, Qt6Widgets, Qt6Network, Qt6PrintSupport und die Plugins in platforms\\
und styles\\
sind die so gebauten, unverändert; sie lassen sich gegen selbst gebaute DLLs derselben
Qt-Version (mit demselben Compiler) austauschen.
TEXT

notepad_text > "$dir/LIESMICH.txt" <<TEXT
Quv4-Werkzeuge ${version} für Windows (64 Bit)

terrava.exe    Konfiguration: Geräte suchen, Konfiguration laden, ändern, senden, speichern
quvflash.exe   Firmware-Update
quvdirect.exe  Direktsteuerung (UDP-Befehle an Port 5047)
quvctl.exe     dieselbe Arbeit von der Kommandozeile (quvctl --help)

Entpacken und starten: keine Installation, keine Registry, keine Einstellungen.
Die Programme benutzen UDP-Port 5044 (Suche, Konfiguration, Update) und 5047 (Direktsteuerung);
die Windows-Firewall kann beim ersten Start fragen, ob sie Verbindungen im lokalen Netz erlauben soll.

Aus dem Internet oder einer E-Mail geladen: vor dem Entpacken die Sperre der Zip-Datei
aufheben, sonst fragt Windows bei jedem Start nach: im Explorer Rechtsklick auf die Zip-Datei,
"Eigenschaften", unten "Zulassen" ankreuzen, "OK". Oder in PowerShell:
    Unblock-File .\\${name}.zip
Schon entpackt: in PowerShell im entpackten Ordner
    Get-ChildItem -Recurse | Unblock-File

Für die Verteilung durch die IT gibt es dieselben Dateien als Installationspaket
${name}.msi: es installiert für alle Benutzer nach "C:\Program Files\Quv4-Werkzeuge",
legt die Einträge "Quv4 - Konfig", "Quv4 - Updater" und "Quv4 - UDPDirect" im Startmenü an
und richtet für jedes Programm eine Firewall-Regel für eingehendes UDP ein (alle Profile);
die Deinstallation nimmt alles wieder fort. Ohne Rückfragen:
    msiexec /i ${name}.msi /qn        msiexec /x ${name}.msi /qn

Vor Ort:
- Die Suche fragt über jeden Netzwerkadapter mit IPv4-Adresse (WLAN, Kabel, Dock), nicht nur
  über den mit dem Standard-Gateway. Der Tooltip einer Zeile nennt den Adapter und die Adresse
  dieses Computers dort.
- Firewall: terrava.exe und quvflash.exe für private Netzwerke zulassen, und das Netz der
  Geräte als "Privat" einstellen. In einem Netz, das als "Öffentlich" eingestellt ist,
  verwirft Windows die Antworten, und die Liste bleibt leer.
- Zeichen "i" (anderes Netz): das Gerät hat eine Adresse außerhalb der Netze dieses Computers.
  Es wird über den Adapter erreicht, über den es geantwortet hat; antwortet es nicht, dem
  Adapter eine zweite Adresse in seinem Netz geben, z. B. 192.168.50.10 / 255.255.255.0.
- Zeichen "!" (mehrere Geräte unter einer Adresse): nur eines davon wird erreicht; vorher
  wird gefragt. Neue Geräte haben alle dieselbe Werksadresse: einzeln anschließen, jedem seine
  Adresse geben, dann das nächste anschließen.
- Der Tooltip einer Zeile nennt auch die Hardware-Adresse des Geräts, wo Windows sie kennt.

$(cat "$repo/quvctl/SiteRoutine.txt")

Mitgeliefert: Qt ${qt_upstream} (LGPL 3, gebaut aus Debians Quellpaket qt6-base ${qt_debian})
und die Laufzeitbibliotheken von MinGW-w64; ihre Lizenzen liegen im Ordner Lizenzen, und
Lizenzen\Qt\QUELLE.txt sagt, wo die Quellen von Qt liegen und wie es gebaut ist.
TEXT

mkdir -p "$out"
rm -f "$out/$name.zip"
(cd "$stage" && zip -qr9 "$out/$name.zip" "$name")
size="$(du -k "$out/$name.zip" | cut -f1)"
unpacked="$(du -sk "$dir" | cut -f1)"
echo "quv windows: $out/$name.zip ($((size / 1024)) MB; $((unpacked / 1024)) MB unpacked, $(ls "$dir"/*.dll | wc -l) DLLs beside the programs)" >&2
echo "$out/$name.zip"
