#!/usr/bin/env bash
# The installer under Wine, as IT runs it: msiexec /i PACKAGE.msi /qn places every file of the
# zip under Program Files, the three Start-menu entries and the uninstall entry with the
# version, and runs netsh for each firewall rule; a newer version (same upgrade code) installs
# over it and leaves one entry; msiexec /x ... /qn removes files, folders, entries and rules.
# Each Wine run is inside a network namespace of its own (no network) with a Wine server of
# its own, on a private copy of the build's Wine prefix.
#   msi_wine_test.sh PACKAGE.msi PORTABLE.zip WINE_PREFIX MSI_SCRIPT
# Wine's netsh accepts "advfirewall" and does nothing, so the rules themselves cannot be seen
# here; the test sees the commands the installer gives it (Wine's process trace).
set -uo pipefail
msi="$(realpath "$1")"
zip="$(realpath "$2")"
template="$(realpath "$3")"
msi_script="$(realpath "$4")"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
wine_private="$here/../support/wine-private.sh"
product="Quv4-Werkzeuge"
declare -A menu=(["Quv4 - Konfig"]=terrava.exe ["Quv4 - Updater"]=quvflash.exe ["Quv4 - UDPDirect"]=quvdirect.exe)
declare -A rules=(["Quv4 - Konfig"]=terrava.exe ["Quv4 - Updater"]=quvflash.exe ["Quv4 - UDPDirect"]=quvdirect.exe
                  ["Quv4 - quvctl"]=quvctl.exe)

unshare -rn true 2>/dev/null || { echo "msi_wine_test.sh: no network namespace; Wine is not run outside one"; exit 77; }
work="$(mktemp -d "${TMPDIR:-/tmp}/quv-msi-test.XXXXXX")"
trap 'rm -rf "$work"' EXIT
cp -a "$template" "$work/prefix"
export WINEPREFIX="$work/prefix"
export WINEDLLOVERRIDES="mscoree,mshtml="
unzip -q "$zip" -d "$work/zip"
name="$(basename "$zip" .zip)"
version="$(msiinfo export "$msi" Property | awk -F'\t' '$1 == "ProductVersion" {print $2}' | tr -d '\r')"
# The next version from the same zip: the same upgrade code, a new product code.
IFS=. read -r v1 v2 v3 <<<"$version"
next="$v1.$v2.$((v3 + 1))"
QUV_MSI_VERSION="$next" bash "$msi_script" "$zip" "$work/next" >/dev/null 2>"$work/next.log" \
  || { cat "$work/next.log"; echo "FAIL: no MSI of version $next"; exit 1; }

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }
windows_path() { local p="$1"; printf 'Z:%s' "${p//\//\\}"; }
# msiexec with Wine's process trace, whose command lines show what netsh was given.
msiexec() {
  local trace="$1"; shift
  WINEDEBUG="+process" unshare -rn sh "$wine_private" wine msiexec "$@" 2>"$work/$trace.trace"
  local code=$?
  # (Long command lines end in "..." there; the rule's name and program come first.)
  sed -n 's/.*CreateProcessInternalW app .*cmdline L"\(.*\)"\(\.\.\.\)\{0,1\}$/\1/p' "$work/$trace.trace" \
    | sed -e 's/\\"/"/g' -e 's/\\\\/\\/g' > "$work/$trace.commands"
  return $code
}
uninstall_entries() {
  WINEDEBUG=-all unshare -rn sh "$wine_private" wine reg query \
    'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2>/dev/null | tr -d '\r' \
    | awk -v p="$product" '/^HKEY/ {key=$0} $1 == "DisplayName" && $3 == p {print key}'
}
display_version() {
  WINEDEBUG=-all unshare -rn sh "$wine_private" wine reg query "$1" /v DisplayVersion 2>/dev/null \
    | tr -d '\r' | awk '$1 == "DisplayVersion" {print $3}'
}
installed="$WINEPREFIX/drive_c/Program Files/$product"
menus() { find "$WINEPREFIX/drive_c" -path "*/Start Menu/Programs/$product" -type d 2>/dev/null; }
ran_netsh() {   # ran_netsh TRACE add|delete RULE EXE
  grep -qF "netsh.exe advfirewall firewall $2 rule name=\"$3\" program=\"C:\\Program Files\\$product\\$4\"" "$work/$1.commands"
}

# 1. Install, quietly.
msiexec install /i "$(windows_path "$msi")" /qn || fail "msiexec /i exited $?"
missing=0 differ=0 count=0
while IFS= read -r -d '' file; do
  rel="${file#"$work/zip/$name/"}"
  count=$((count + 1))
  if [ ! -f "$installed/$rel" ]; then missing=$((missing + 1)); echo "  missing: $rel"
  elif ! cmp -s "$file" "$installed/$rel"; then differ=$((differ + 1)); echo "  differs: $rel"; fi
done < <(find "$work/zip/$name" -type f -print0)
if [ $count -gt 0 ] && [ $missing -eq 0 ] && [ $differ -eq 0 ]; then pass "install: all $count files of the zip in Program Files\\$product"
else fail "install: $missing of $count files missing, $differ different"; fi
menu_dir="$(menus | head -n 1)"
for entry in "${!menu[@]}"; do
  lnk="$menu_dir/$entry.lnk"
  target="$( [ -f "$lnk" ] && { strings -a "$lnk"; strings -a -el "$lnk"; } )"
  if [ -n "$menu_dir" ] && [[ "$target" == *"\\$product\\${menu[$entry]}"* ]]; then
    pass "install: Start-menu entry \"$entry\" -> ${menu[$entry]} (${menu_dir#"$WINEPREFIX/drive_c/"})"
  else fail "install: no Start-menu entry \"$entry\" pointing at ${menu[$entry]}"; fi
done
entries="$(uninstall_entries)"
if [ "$(grep -c . <<<"$entries")" -eq 1 ] && [ "$(display_version "$entries")" = "$version" ]; then
  pass "install: one uninstall entry \"$product\", version $version"
else fail "install: uninstall entries '$entries', version '$(display_version "$(head -n 1 <<<"$entries")")'"; fi
before=$failures
for rule in "${!rules[@]}"; do
  ran_netsh install add "$rule" "${rules[$rule]}" || fail "install: netsh add rule \"$rule\" was not run"
done
[ $failures -eq $before ] && pass "install: netsh given the ${#rules[@]} rules (add rule ... dir=in protocol=UDP)"

# 2. The next version over it: one entry left, of the new version; the rules made anew.
msiexec upgrade /i "$(windows_path "$work/next/$name.msi")" /qn || fail "msiexec /i (upgrade) exited $?"
entries="$(uninstall_entries)"
if [ "$(grep -c . <<<"$entries")" -eq 1 ] && [ "$(display_version "$entries")" = "$next" ] && [ -f "$installed/terrava.exe" ]; then
  pass "upgrade: $version replaced by $next, one uninstall entry, programs in place"
else fail "upgrade: uninstall entries '$entries' after installing $next"; fi
before=$failures
for rule in "${!rules[@]}"; do
  { ran_netsh upgrade delete "$rule" "${rules[$rule]}" && ran_netsh upgrade add "$rule" "${rules[$rule]}"; } \
    || fail "upgrade: rule \"$rule\" not deleted and made again"
done
[ $failures -eq $before ] && pass "upgrade: the ${#rules[@]} rules deleted and made again"

# 3. Remove, quietly.
msiexec remove /x "$(windows_path "$work/next/$name.msi")" /qn || fail "msiexec /x exited $?"
if [ ! -e "$installed" ]; then pass "removal: Program Files\\$product is gone"
else fail "removal: left behind: $(cd "$installed" && find . | head -n 5 | tr '\n' ' ')"; fi
if [ -z "$(menus)" ]; then pass "removal: the Start-menu folder and its entries are gone"
else fail "removal: Start-menu folder left: $(menus)"; fi
if [ -z "$(uninstall_entries)" ]; then pass "removal: no uninstall entry left"
else fail "removal: uninstall entry left: $(uninstall_entries)"; fi
before=$failures
for rule in "${!rules[@]}"; do
  ran_netsh remove delete "$rule" "${rules[$rule]}" || fail "removal: netsh delete rule \"$rule\" was not run"
  ran_netsh remove add "$rule" "${rules[$rule]}" && fail "removal: netsh add rule \"$rule\" was run"
done
[ $failures -eq $before ] && pass "removal: the ${#rules[@]} rules deleted, none made"

[ $failures -eq 0 ] || { echo "$failures failures"; exit 1; }
echo "MSI under Wine: install, upgrade and removal passed"
