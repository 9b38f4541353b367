#!/usr/bin/env bash
# The Debian package as a user and a distribution meet it: made by CPack from
# the build, accepted by lintian with no error or warning and no hardening
# tag, its program hardened as Debian's own (hardening-check), installed with
# apt-get, its copyright, changelog and manual page where Debian keeps them,
# its catalogues answering in German and French, found by a software centre
# and by the desktop menu in those languages too, started by its launcher
# on a virtual display, playing both warning sounds that it lists from its
# own folder in a stream that mixers show with the program's name and icon;
# removed again at the end.
#
#   package_test.sh SOURCE BUILD
#
# It installs into the real system, so it runs only as root, and not where
# the package is installed already, which it would replace (exit status 77:
# skipped).
set -euo pipefail

source_dir=$1 build=$2
skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }

[ "$(id -u)" -eq 0 ] || skip "installing a package needs root"
command -v apt-get > /dev/null || skip "no apt-get"
[ -n "${KORMEL_PULSE_DIR:-}" ] || fail "no private sound server; run under tests/support/private-pulse"
if dpkg-query -W -f='${Status}' kormel-obstacle 2> /dev/null | grep -q 'install ok installed'; then
  skip "kormel-obstacle is installed on this machine already; the test would replace it"
fi

work=$(mktemp -d /tmp/kormel-package.XXXXXX)
installed=no
apt=(apt-get -y -q -o DPkg::Lock::Timeout=600)
finish() {
  local status=$?
  if [ $installed = yes ]; then
    "${apt[@]}" remove --purge kormel-obstacle > "$work/remove.log" 2>&1 || {
      cat "$work/remove.log" >&2
      status=1
    }
  fi
  rm -rf "$work"
  exit $status
}
trap finish EXIT

# --- The package: made, its dependencies declared, installed. ---
cpack --config "$build/CPackConfig.cmake" -B "$work/package" > "$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log" >&2
  fail "cpack failed"
}
deb=$(find "$work/package" -maxdepth 1 -name 'kormel-obstacle_*.deb')
[ -n "$deb" ] || fail "no .deb made"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for package in libqt6widgets6 libpulse0 qt6-qpa-plugins; do
  grep -qw "$package" <<< "$depends" || fail "the package does not depend on $package"
done
recommends=$(dpkg-deb -f "$deb" Recommends)
echo "Recommends: $recommends"
for package in pulseaudio pipewire-pulse qt6-wayland qt6-translations-l10n; do
  grep -qw "$package" <<< "$recommends" || fail "the package does not recommend $package"
done

# Debian's own checker: no error, no warning; informational tags are shown.
lintian --fail-on error,warning --display-info "$deb" > "$work/lintian.log" 2>&1 || {
  cat "$work/lintian.log" >&2
  fail "lintian reports errors or warnings"
}
echo "lintian:"
cat "$work/lintian.log"
# Built with Debian's hardening flags: no tag of any kind says otherwise.
if grep -E '^[A-Z]: kormel-obstacle[^:]*: hardening-' "$work/lintian.log"; then
  fail "lintian finds the program built without some of Debian's hardening"
fi

installed=yes
"${apt[@]}" install "$deb" > "$work/install.log" 2>&1 || {
  cat "$work/install.log" >&2
  fail "apt-get install failed"
}

# --- Where Debian keeps a package's documents, one version throughout. ---
version=$(/usr/bin/kormel-obstacle --version) || fail "kormel-obstacle --version failed"
version=${version#kormel-obstacle }
echo "version: $version"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is not $version"
documents=/usr/share/doc/kormel-obstacle
grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$documents/copyright" &&
  grep -qx 'License: MIT' "$documents/copyright" ||
  fail "$documents/copyright is not a machine-readable copyright file naming MIT"
zcat "$documents/changelog.gz" > "$work/changelog" || fail "no $documents/changelog.gz"
[ "$(dpkg-parsechangelog -l "$work/changelog" -S Version)" = "$version" ] ||
  fail "the changelog's last entry is not version $version"

# --- The manual page: rendered, every section, every option of --help. ---
page=/usr/share/man/man1/kormel-obstacle.1.gz
[ -f "$page" ] || fail "no manual page at $page"
# In plain ASCII, so that options read as typed; groff's warnings on.
LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E ascii -l "$page" > "$work/manual.txt" 2> "$work/manual.err" ||
  fail "man -l cannot render $page: $(cat "$work/manual.err")"
[ ! -s "$work/manual.err" ] || fail "man -l warns: $(cat "$work/manual.err")"
for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" ENVIRONMENT FILES "SEE ALSO"; do
  grep -qx "$section" "$work/manual.txt" || fail "the manual page has no section $section"
done
options=$(/usr/bin/kormel-obstacle --help | grep -oE '(^|[[:space:](])--?[a-z][a-z-]*' | tr -d ' (' | sort -u)
echo "options in --help:" $options
[ -n "$options" ] || fail "kormel-obstacle --help lists no option"
for option in $options; do
  grep -qwF -- "$option" "$work/manual.txt" || fail "the manual page does not mention $option"
done

# --- The user's language: the catalogues where the program finds them. ---
for language in de fr; do
  catalogue=/usr/share/kormel-obstacle/translations/kormel-obstacle_$language.qm
  [ -f "$catalogue" ] || fail "no catalogue at $catalogue"
done
help_in() { env -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG="$1" /usr/bin/kormel-obstacle --help | sed -n 1p; }
[[ "$(help_in de_DE.UTF-8)" == Aufruf:* ]] || fail "the installed program's --help is not German under LANG=de_DE.UTF-8"
[[ "$(help_in fr_FR.UTF-8)" == Utilisation* ]] || fail "the installed program's --help is not French under LANG=fr_FR.UTF-8"
[[ "$(help_in C.UTF-8)" == Usage:* ]] || fail "the installed program's --help is not English under LANG=C.UTF-8"

# --- What a software centre finds: valid metainfo, its id, its entry. ---
metainfo=$(dpkg -L kormel-obstacle | grep '^/usr/share/metainfo/.*\.metainfo\.xml$') ||
  fail "no AppStream metainfo under /usr/share/metainfo"
# A warning fails the validation as an error does.
appstreamcli validate --no-net "$metainfo" > "$work/appstream.log" 2>&1 || {
  cat "$work/appstream.log" >&2
  fail "appstreamcli does not accept $metainfo"
}
echo "appstreamcli validate --no-net:"
cat "$work/appstream.log"
id=$(sed -n 's:.*<id>\(.*\)</id>.*:\1:p' "$metainfo")
[ "$metainfo" = "/usr/share/metainfo/$id.metainfo.xml" ] || fail "the metainfo of $id is named $metainfo"
grep -qF "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
  fail "the metainfo does not launch $id.desktop"
grep -qF "<release version=\"$version\"" "$metainfo" || fail "the metainfo has no release $version"
for language in de fr; do
  for element in name summary p; do
    grep -qF "<$element xml:lang=\"$language\">" "$metainfo" || fail "the metainfo has no <$element> in $language"
  done
done
homepage=$(dpkg-deb -f "$deb" Homepage)
[ -n "$homepage" ] || fail "the package names no homepage"
grep -qF "<url type=\"homepage\">$homepage</url>" "$metainfo" ||
  fail "the metainfo does not name the package's homepage $homepage"

# --- What the desktop menu finds: a valid entry, its command, its icon. ---
entry=/usr/share/applications/$id.desktop
[ -f "$entry" ] || fail "no desktop entry at $entry"
desktop-file-validate "$entry" || fail "the desktop entry is not valid"
for language in de fr; do
  for key in Name GenericName Comment Keywords; do
    grep -q "^$key\[$language\]=" "$entry" || fail "the desktop entry has no $key[$language]"
  done
done
command=$(sed -n 's/^Exec=//p' "$entry")
icon=$(sed -n 's/^Icon=//p' "$entry")
[ "$(command -v "$command")" = /usr/bin/kormel-obstacle ] || fail "the entry's command $command is not the installed launcher"
[ -f "/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no icon $icon in the icon theme"
program=$(readlink -f "$(command -v "$command")")
[ "$program" = /usr/lib/kormel-obstacle/kormel-obstacle ] || fail "the launcher leads to $program"
# Position-independent, stack-protected, fortified, its relocations
# read-only and bound at start. Not control-flow protection: no program
# linked on Debian 12 or 13 can carry its mark, whose C start files lack it
# (Debian's own programs fail that check alike). Branch protection (BTI and
# PAC) is 64-bit ARM's alone: hardening-check from Debian 13 on asks every
# machine for it, so elsewhere it is not asked for.
hardening=(--nocfprotection)
hardening_options=$(hardening-check --help 2>&1 || true)
if [ "$(dpkg --print-architecture)" != arm64 ] && [[ $hardening_options == *--nobranchprotection* ]]; then
  hardening+=(--nobranchprotection)
fi
hardening-check "${hardening[@]}" "$program" || fail "hardening-check finds $program built without some hardening"
# Nothing ties the installed program to the folder it was built in.
if readelf -d "$program" | grep -qE 'RPATH|RUNPATH'; then
  fail "the installed program searches libraries in: $(readelf -d "$program" | grep -E 'RPATH|RUNPATH')"
fi

# --- The launcher started as the menu starts it, heard playing. ---
"$source_dir/tests/e2e/launcher_plays.sh" "$source_dir" "$build" "$entry" ||
  fail "the installed program, started from its menu entry, did not play both warning sounds"
echo "PASS"
