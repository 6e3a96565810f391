#!/usr/bin/env bash
# The Debian package made from the built tree: what it holds and that its manual page, desktop
# entry, metainfo and units pass their checkers, and lintian finds no error. As root with
# KAVRIK_TEST_DPKG=1 (a throwaway machine) it is also installed, run and purged, and the
# machine is left as it was found.
#
#   deb_test.sh SOURCE_DIR BUILD_DIR        exit 77 (skipped) when the packaging tools are missing
set -uo pipefail

src="$(cd "$1" && pwd)" build="$(cd "$2" && pwd)"
for tool in dpkg-deb dpkg-shlibdeps lintian pandoc; do
  command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is missing (scripts/dev.sh deps installs it)"; exit 77; }
done

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
work="$(mktemp -d)"
installed_here=""
cleanup() {
  if [ -n "$installed_here" ]; then dpkg -P kavrik >/dev/null 2>&1 || echo "cleanup: dpkg -P kavrik failed"; fi
  rm -rf "$work"
}
trap cleanup EXIT

deb="$("$src/scripts/make-deb.sh" --from-build "$build" --out "$work/dist")" || { echo "FAIL: make-deb.sh"; exit 1; }
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"

# What it holds.
contents="$(dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's|^\./|/|')"
for path in /usr/bin/kavrik /usr/bin/kavrik-window /usr/bin/kavrik-decode /usr/bin/kavrik-synth \
            /usr/share/kavrik/ne_110m_land.geojson /usr/share/kavrik/kavrik.txt \
            "/usr/share/kavrik/KAVRIK Manual.htm" /usr/share/kavrik/images/window.png \
            /usr/share/man/man1/kavrik.1.gz /usr/share/man/man1/kavrik-decode.1.gz \
            /usr/share/man/man1/kavrik-synth.1.gz /usr/share/applications/kavrik.desktop \
            /usr/share/icons/hicolor/scalable/apps/kavrik.svg /usr/share/icons/hicolor/48x48/apps/kavrik.png \
            /usr/share/metainfo/org.kavrik.kavrik.metainfo.xml /usr/share/doc/kavrik/copyright \
            /usr/share/doc/kavrik/changelog.Debian.gz /lib/systemd/system/kavrik.service \
            /lib/systemd/system/kavrik@.service /etc/default/kavrik; do
    grep -qxF "$path" <<<"$contents" || fail "the package lacks $path"
done
for path in /usr/bin/setup /usr/bin/uninstall /usr/bin/setup-registry; do
  if grep -qxF "$path" <<<"$contents"; then fail "the package holds $path"; fi
done
depends="$(dpkg-deb -f "$deb" Depends)"
# libportaudio2 and libzmq5 are opened at run time, not linked: named by make-deb.sh itself.
for lib in libc6 libqt6widgets6 libsndfile1 libportaudio2 libzmq5; do
  grep -q "\b$lib\b" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
[ "$(dpkg-deb -I "$deb" conffiles)" = "/etc/default/kavrik" ] ||
  fail "/etc/default/kavrik is not the one conffile"

root="$work/root"
dpkg-deb -x "$deb" "$root"
for program in "$root"/usr/bin/*; do
  if readelf -S "$program" | grep -q '\.symtab'; then fail "$(basename "$program") is not stripped"; fi
done

# The manual pages render without a warning.
for page in "$root"/usr/share/man/man1/*.1.gz; do
  case "$page" in *kavrik-window.1.gz) continue ;; esac
  text="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>"$work/man.err")"
  [ -s "$work/man.err" ] && fail "man -l $(basename "$page"): $(cat "$work/man.err")"
  grep -q "SYNOPSIS" <<<"$text" || fail "man -l $(basename "$page") shows no SYNOPSIS"
done
LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$root/usr/share/man/man1/kavrik.1.gz" 2>/dev/null | grep -q -- "--workdir" ||
  fail "kavrik(1) does not describe --workdir"

# Desktop entry, metainfo, units: each with its own checker where it is installed.
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$root/usr/share/applications/kavrik.desktop" || fail "desktop-file-validate"
else
  echo "skipped: desktop-file-validate is missing"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net --explain "$root/usr/share/metainfo/org.kavrik.kavrik.metainfo.xml" >"$work/as.out" 2>&1 ||
    { cat "$work/as.out"; fail "appstreamcli validate"; }
else
  echo "skipped: appstreamcli is missing"
fi
# Units: every line systemd-analyze has to say is a fault, save that /usr/bin/kavrik is not
# there before the package is installed (checked again strictly once it is).
verify_units() {  # folder of the unit files, "strict" or not
  (cd "$1" && systemd-analyze verify --man=no kavrik.service kavrik@feed.service) >"$work/units.out" 2>&1
  local said
  said="$(grep -v '^$' "$work/units.out")"
  [ "$2" = strict ] || said="$(grep -v 'Command /usr/bin/kavrik is not executable' <<<"$said")"
  [ -z "$said" ] || fail "systemd-analyze verify: $said"
}
if command -v systemd-analyze >/dev/null; then
  verify_units "$root/lib/systemd/system" loose
else
  echo "skipped: systemd-analyze is missing"
fi

# lintian: no error (its warnings are printed for the reader).
lintian --tag-display-limit 0 "$deb" >"$work/lintian.out" 2>&1
cat "$work/lintian.out"
grep -q "^E:" "$work/lintian.out" && fail "lintian reports errors"

# Installed, run and purged: only where that is wanted and safe.
if [ "$(id -u)" -ne 0 ] || [ "${KAVRIK_TEST_DPKG:-}" != 1 ]; then
  echo "skipped: install and purge (run as root with KAVRIK_TEST_DPKG=1)"
elif dpkg-query -W -f='${Status}' kavrik 2>/dev/null | grep -q "installed"; then
  echo "skipped: install and purge (kavrik is installed on this machine already)"
else
  installed_here=y
  if DEBIAN_FRONTEND=noninteractive dpkg -i "$deb" >"$work/dpkg.out" 2>&1; then
    /usr/bin/kavrik --version | grep -q . || fail "kavrik --version printed nothing"
    command -v systemd-analyze >/dev/null && verify_units /lib/systemd/system strict
    feed="$work/feed" && mkdir -p "$feed"
    (cd "$work" && timeout 600 /usr/bin/kavrik --headless --show SPDU --input "$src/samples/demo.wav" --workdir "$feed") \
      >"$work/decoded.txt" 2>"$work/decoded.err" || fail "headless decode: $(cat "$work/decoded.err")"
    grep -q "SHANNON - IRELAND" "$work/decoded.txt" || fail "the installed kavrik decoded no squitter of the demo"
    cmp -s "$feed/configs/kavrik.txt" "$src/release/kavrik.txt" ||
      fail "the work folder did not get the packaged station names"
    dpkg -P kavrik >"$work/purge.out" 2>&1 || { cat "$work/purge.out"; fail "dpkg -P kavrik"; }
    installed_here=""
    dpkg-query -W -f='${Status}' kavrik 2>/dev/null | grep -q "installed" && fail "kavrik is still installed"
    while read -r path; do  # the package's files; its folders end in /
      case "$path" in */) continue ;; esac
      if [ -e "$path" ] || [ -L "$path" ]; then fail "$path is left after the purge"; fi
    done <<<"$contents"
    for path in /usr/share/kavrik /etc/default/kavrik /var/lib/kavrik /usr/share/doc/kavrik; do
      [ -e "$path" ] && fail "$path is left after the purge"
    done
  else
    cat "$work/dpkg.out"
    fail "dpkg -i"
  fi
fi

[ "$failures" -eq 0 ] && echo "package test passed" || echo "$failures failures"
[ "$failures" -eq 0 ]
