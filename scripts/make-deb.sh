#!/usr/bin/env bash
# Writes the Debian package dist/kavrik_VERSION-REVISION_ARCH.deb: kavrik, kavrik-window,
# kavrik-decode and kavrik-synth in /usr/bin, their data in /usr/share/kavrik (map land, manual
# with its pictures, station names), manual pages, icon, desktop entry, AppStream metainfo and
# the systemd units of the headless feeder (installed disabled). Depends is computed by
# dpkg-shlibdeps from the libraries the programs link, with the ones they open at run time
# added by name. Needs dpkg-dev and pandoc
# (scripts/dev.sh deps installs them).
#
#   scripts/make-deb.sh                       build Release (build/release), then package it
#   scripts/make-deb.sh --from-build DIR      package the programs of a build tree as it is
#   scripts/make-deb.sh [...] --out DIR       write the package to DIR (default dist/)
set -euo pipefail

programs=(
  "ui/kavrik/kavrik"
  "ui/kavrik/kavrik-window"
  "tools/decode/kavrik-decode"
  "tools/synth/kavrik-synth"
)
revision=1

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="" out="$root/dist"
while [ $# -gt 0 ]; do
  case "$1" in
    --from-build) build="$(cd "$2" && pwd)"; shift 2 ;;
    --out) out="$2"; shift 2 ;;
    *) sed -n '2,11p' "$0"; exit 2 ;;
  esac
done
for tool in dpkg-deb dpkg-shlibdeps pandoc strip; do
  command -v "$tool" >/dev/null || { echo "make-deb: $tool is missing (scripts/dev.sh deps installs it)" >&2; exit 1; }
done
upstream="$(sed -n 's/^project(kavrik VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
version="$upstream-$revision"
arch="$(dpkg --print-architecture)"
if [ -z "$build" ]; then
  "$root/scripts/dev.sh" build release
  build="$root/build/release"
fi
maintainer="${DEBFULLNAME:-KAVRIK developers} <${DEBEMAIL:-kavrik@users.noreply.example.org}>"
# The date of the newest commit, so that one tree always gives the same package.
epoch="$(git -C "$root" log -1 --format=%ct 2>/dev/null || date +%s)"
export SOURCE_DATE_EPOCH="$epoch"

umask 022
stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
pkg="$stage/kavrik"
share="$pkg/usr/share"

# Programs, stripped of symbols and of the sections lintian counts as waste.
for source in "${programs[@]}"; do
  [ -x "$build/$source" ] || { echo "make-deb: $build/$source is not built" >&2; exit 1; }
  install -D -m 755 "$build/$source" "$pkg/usr/bin/$(basename "$source")"
  strip --strip-unneeded --remove-section=.comment --remove-section=.note "$pkg/usr/bin/$(basename "$source")"
done

# Data the programs look for in PROGRAM/../share/kavrik.
install -D -m 644 "$root/ui/map/data/ne_110m_land.geojson" "$share/kavrik/ne_110m_land.geojson"
install -D -m 644 "$root/release/kavrik.txt" "$share/kavrik/kavrik.txt"
install -D -m 644 "$root/docs/KAVRIK Manual.htm" "$share/kavrik/KAVRIK Manual.htm"
# Only the pictures the manual shows.
grep -o 'src="images/[^"]*"' "$root/docs/KAVRIK Manual.htm" | sed 's/^src="//; s/"$//' | sort -u |
  while read -r picture; do install -D -m 644 "$root/docs/$picture" "$share/kavrik/$picture"; done

# Desktop integration.
resources="$root/ui/window/resources"
install -D -m 644 "$resources/kavrik.desktop" "$share/applications/kavrik.desktop"
install -D -m 644 "$resources/kavrik.svg" "$share/icons/hicolor/scalable/apps/kavrik.svg"
for size in 16 32 48 64 128; do
  install -D -m 644 "$resources/kavrik-$size.png" "$share/icons/hicolor/${size}x${size}/apps/kavrik.png"
done
release_date="$(date -u -d "@$epoch" +%Y-%m-%d)"
mkdir -p "$share/metainfo"
sed "s/@VERSION@/$upstream/; s/@DATE@/$release_date/" "$root/packaging/org.kavrik.kavrik.metainfo.xml" \
  >"$share/metainfo/org.kavrik.kavrik.metainfo.xml"
install -D -m 644 "$root/docs/org.kavrik.Dde1.xml" "$share/dbus-1/interfaces/org.kavrik.Dde1.xml"

# Manual pages: kavrik(1) from its Markdown source, the tools' short pages as written.
mkdir -p "$share/man/man1"
pandoc --standalone --from markdown --to man --shift-heading-level-by=-1 \
  --metadata title=KAVRIK --metadata section=1 --metadata header="User Commands" \
  --metadata footer="kavrik $upstream" --metadata date="$release_date" \
  "$root/docs/kavrik.1.md" -o "$share/man/man1/kavrik.1"
cp "$root/packaging/kavrik-decode.1" "$root/packaging/kavrik-synth.1" "$share/man/man1/"
# kavrik-window is started by kavrik in its place: its page is kavrik's.
echo ".so man1/kavrik.1" >"$share/man/man1/kavrik-window.1"
gzip -9n "$share/man/man1/"*.1

# Service for headless feeding, disabled until the administrator enables it.
install -D -m 644 "$root/packaging/kavrik.service" "$pkg/lib/systemd/system/kavrik.service"
install -D -m 644 "$root/packaging/kavrik@.service" "$pkg/lib/systemd/system/kavrik@.service"
install -D -m 644 "$root/packaging/kavrik.default" "$pkg/etc/default/kavrik"

# Documentation of the package.
install -D -m 644 "$root/packaging/copyright" "$share/doc/kavrik/copyright"
sed "s/@VERSION@/$version/; s/@MAINTAINER@/$maintainer/; s/@DATE@/$(date -u -R -d "@$epoch")/" \
  "$root/packaging/changelog" | gzip -9n >"$share/doc/kavrik/changelog.Debian.gz"
install -m 644 "$root/README.md" "$share/doc/kavrik/README.md"

# Control data: Depends from the libraries the programs actually link.
mkdir -p "$stage/debian" "$pkg/DEBIAN"
cat >"$stage/debian/control" <<CONTROL
Source: kavrik
Maintainer: $maintainer

Package: kavrik
Architecture: any
CONTROL
shlib_args=()
for source in "${programs[@]}"; do shlib_args+=("-ekavrik/usr/bin/$(basename "$source")"); done
depends="$(cd "$stage" && dpkg-shlibdeps -O "${shlib_args[@]}" |
  sed -n 's/^shlibs:Depends=//p')"
[ -n "$depends" ] || { echo "make-deb: dpkg-shlibdeps found no dependencies" >&2; exit 1; }
# Libraries the programs open only when a run needs them (the ZeroMQ output, the sound card;
# platform/zmq_library.h, platform/audio/portaudio_library.h) are no link that dpkg-shlibdeps
# could see. Their packages, at the versions it gave while they were linked; PortAudio's own
# package brings ALSA and JACK.
depends="$depends, libportaudio2 (>= 19+svn20101113), libzmq5 (>= 4.0.1+dfsg)"
cat >"$pkg/DEBIAN/control" <<CONTROL
Package: kavrik
Version: $version
Architecture: $arch
Maintainer: $maintainer
Installed-Size: $(du -sk --apparent-size "$pkg" | cut -f1)
Depends: $depends
Section: hamradio
Priority: optional
Description: HF Data Link (HFDL) receiver and decoder
 kavrik demodulates and decodes HFDL, the data link between aircraft and HF
 ground stations, from the audio of an SSB receiver: squitters, the aircraft
 logged on, their ACARS messages and positions. It shows them in a window with
 waterfall and map, or runs headless as a service that writes daily logs and
 feeds aggregators with JSON lines over UDP or TCP.
 .
 The package also holds kavrik-decode, which prints the bursts the modem finds
 in hex, and kavrik-synth, which makes HFDL test signals.
CONTROL
echo "/etc/default/kavrik" >"$pkg/DEBIAN/conffiles"
install -m 755 "$root/packaging/postinst" "$root/packaging/prerm" "$root/packaging/postrm" "$pkg/DEBIAN/"
(cd "$pkg" && find . -path ./DEBIAN -prune -o -type f -printf '%P\0' | LC_ALL=C sort -z | xargs -0 md5sum) >"$pkg/DEBIAN/md5sums"
chmod 644 "$pkg/DEBIAN/md5sums" "$pkg/DEBIAN/control" "$pkg/DEBIAN/conffiles"

mkdir -p "$out"
deb="$out/kavrik_${version}_${arch}.deb"
dpkg-deb --root-owner-group -Zxz --build "$pkg" "$deb" >/dev/null
echo "$deb"
