#!/usr/bin/env bash
# Writes kavrik's release folder dist/kavrik-VERSION/: the installer (setup, Setup.ini,
# English.dat and the package setup.zip) with a readme and a licence beside it. setup installs
# the package's files and registers the uninstaller, which removes them again.
#
#   scripts/make-release.sh                            build Release (build/release), then write
#   scripts/make-release.sh --from-build DIR           take the programs from a build tree as it is
#   scripts/make-release.sh [...] --out DIR            write the release folder to DIR
set -euo pipefail

# What setup.zip holds, as "source|entry|destination below the installation folder".
# The programs, from the build tree:
programs=(
  "ui/kavrik/kavrik|kavrik|kavrik"
  "ui/kavrik/kavrik-window|kavrik-window|kavrik-window"
  "uninstall/uninstall|uninstall|uninstall"
  "tools/synth/kavrik-synth|kavrik-synth|kavrik-synth"
)
# Files of the source tree:
files=(
  "release/kavrik.txt|kavrik.txt|configs/kavrik.txt"
  "release/readme.txt|readme.txt|readme.txt"
  "release/licence.txt|licence.txt|licence.txt"
)
# The manual with its pictures, the program icon and the map data: packaged when they are in
# the tree, left out with a warning when not.
optional=(
  "docs/KAVRIK Manual.htm|KAVRIK Manual.htm|KAVRIK Manual.htm"
  "docs/images/window.png|window.png|images/window.png"
  "docs/images/squitters.png|squitters.png|images/squitters.png"
  "docs/images/map.png|map.png|images/map.png"
  "ui/window/resources/kavrik.svg|kavrik.svg|kavrik.svg"
  "ui/map/data/ne_110m_land.geojson|ne_110m_land.geojson|ne_110m_land.geojson"
  "ui/map/data/README.md|ne_110m_land.README.md|ne_110m_land.README.md"
)
icon_entry="kavrik.svg"

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="" out=""
while [ $# -gt 0 ]; do
  case "$1" in
    --from-build) build="$(cd "$2" && pwd)"; shift 2 ;;
    --out) out="$2"; shift 2 ;;
    *) sed -n '2,9p' "$0"; exit 2 ;;
  esac
done
version="$(sed -n 's/^project(kavrik VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
[ -n "$out" ] || out="$root/dist/kavrik-$version"
if [ -z "$build" ]; then
  "$root/scripts/dev.sh" build release
  build="$root/build/release"
fi
command -v zip >/dev/null || { echo "make-release: zip is missing (scripts/dev.sh deps installs it)" >&2; exit 1; }

stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
packaged=()  # "entry|destination" of every file in setup.zip

add() {  # source path, entry name, destination
  cp "$1" "$stage/$2"
  packaged+=("$2|$3")
}
for item in "${programs[@]}"; do
  IFS='|' read -r source entry destination <<<"$item"
  [ -x "$build/$source" ] || { echo "make-release: $build/$source is not built" >&2; exit 1; }
  add "$build/$source" "$entry" "$destination"
  strip "$stage/$entry"
done
for item in "${files[@]}"; do
  IFS='|' read -r source entry destination <<<"$item"
  add "$root/$source" "$entry" "$destination"
done
have_icon=""
for item in "${optional[@]}"; do
  IFS='|' read -r source entry destination <<<"$item"
  if [ -f "$root/$source" ]; then
    add "$root/$source" "$entry" "$destination"
    [ "$entry" = "$icon_entry" ] && have_icon=y
  else
    echo "make-release: warning: $source is not in the tree; the release goes without it" >&2
  fi
done

rm -rf "$out"
mkdir -p "$out"
(cd "$stage" && zip -q -X "$out/setup.zip" "${packaged[@]%%|*}")
cp "$build/setup/setup" "$out/setup"
strip "$out/setup"
cp "$root/release/English.dat" "$root/release/readme.txt" "$root/release/licence.txt" "$out/"

# Setup.ini: the wizard over a blue background, with a destination and a program folder page;
# without a display setup takes their defaults. [DESKTOP_ENTRY] files the menu entry under the
# radio and network programs and ties it to the window class kavrik-window sets (its
# application name). Every line ends with CR LF. The [FINISH_DIALOG]
# flags are read as "yes", "true" or a leading "1" (the variables' "Y" would read as false).
{
  cat <<INI
[GENERAL_INFO]
ProductName=KAVRIK
CompanyName=Kavrik
ProductVersion=$version
ProductDescription=HF Data Link receiver and decoder
[SETUP_INFO]
EnableUninstaller=Y
AddRemoveProgramsDescription=KAVRIK HFDL decoder
SetupType=0
DefaultInstallationPath=%ProgramFiles%/Kavrik/KAVRIK
DefaultShortcutFolderName=KAVRIK
[DIALOGS]
SetupWindow=Y
WelcomeDialog=Y
TargetDirectoryDialog=Y
ProgramGroupDialog=Y
StartDialog=Y
FinishDialog=Y
[SETUP_WINDOW]
WindowTitle=KAVRIK Setup
GradientFill=Y
ColorFrom=800000
ColorTo=100000
Heading=KAVRIK %ProductVersion%
HeadingFont=Arial,-40,700,1,0,0
HeadingColor=FFFFFF
Heading3D=Y
Subheading=HF Data Link receiver and decoder
SubheadingFont=Arial,-24,700,0,0,0
SubheadingColor=FFFFFF
Subheading3D=Y
[DESKTOP_ENTRY]
Categories=HamRadio;Network;
StartupWMClass=kavrik
[FINISH_DIALOG]
Show_ViewReadme_CheckBox=1
Show_ViewReadme_Checked=0
Readme_Pathname=%AppDir%/readme.txt
Show_RunApplication_CheckBox=1
Show_RunApplication_Checked=0
Application_Pathname=%AppDir%/kavrik
[APPLICATION_FOLDERS]
%AppDir%/configs
%AppDir%/logfiles
[APPLICATION_FILES]
INI
  for item in "${packaged[@]}"; do
    echo "1,${item%%|*},%AppDir%/${item#*|},0,0"
  done
  echo "[SHORTCUTS]"
  icon=""
  [ -n "$have_icon" ] && icon="%AppDir%/$icon_entry"
  echo "s,%AppSCFolder%/KAVRIK,%AppDir%/kavrik,,$icon,0,1,%AppDir%"
} | sed 's/$/\r/' >"$out/Setup.ini"

echo "$out"
