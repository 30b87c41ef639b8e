#!/usr/bin/env bash
# Checks a built zvpos package: its name, its file list and its Depends line.
#   scripts/check-deb.sh BUILD/zvpos_0.1.0_amd64.deb [SOURCE_DIR]
# With SOURCE_DIR every file of its Help folder must be in the package.
set -euo pipefail
deb=$1
src=${2:-}
fail() { echo "check-deb: $*" >&2; exit 1; }

[ "$(dpkg-deb -f "$deb" Package)" = zvpos ] || fail "package name is not zvpos"

listing=$(dpkg-deb -c "$deb")
files=$(awk '{print $6}' <<<"$listing" | sed 's#^\./#/#' | grep -v '/$')
for f in /usr/bin/zvpos /usr/bin/zvpos-dbtool \
         /usr/share/applications/zvpos.desktop /usr/share/applications/zvpos-dbtool.desktop \
         /usr/share/icons/hicolor/48x48/apps/zvpos.png /usr/share/icons/hicolor/256x256/apps/zvpos.png \
         /usr/share/zvpos/Help/index.html /usr/share/zvpos/Param/param.ini /usr/share/zvpos/Param/definebackground.jpg; do
  grep -qxF "$f" <<<"$files" || fail "missing $f"
done
# Both programs are executable by everyone; nothing lies outside /usr.
for f in zvpos zvpos-dbtool; do
  grep -E "^-rwxr-xr-x .* \./usr/bin/$f\$" <<<"$listing" >/dev/null || fail "/usr/bin/$f is not executable"
done
outside=$(grep -v '^/usr/' <<<"$files" || true)
[ -z "$outside" ] || fail "files outside /usr: $outside"
if [ -n "$src" ]; then
  while IFS= read -r f; do
    grep -qxF "/usr/share/zvpos/Help/$f" <<<"$files" || fail "missing help file Help/$f"
  done < <(cd "$src/Help" && find . -type f | sed 's#^\./##')
fi

# The libraries found by the shared-library scan, and what is loaded or
# called at run time: Qt's database drivers and window-system plugin, the
# Chinese font, the PostgreSQL backup programs, the opener of the help pages.
depends=$(dpkg-deb -f "$deb" Depends)
for p in libqt6widgets6 libqt6sql6 libsodium23 libsqlite3-0 libpq5 'libzint' \
         libqt6sql6-sqlite libqt6sql6-psql qt6-qpa-plugins qt6-translations-l10n fonts-wqy-microhei postgresql-client xdg-utils; do
  grep -qE "(^|, )$p" <<<"$depends" || fail "Depends lacks $p: $depends"
done
echo "check-deb: $deb is complete"
