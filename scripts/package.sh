#!/usr/bin/env bash
# Makes the packages users install and checks them:
#  - tav1_VERSION_amd64.deb (cpack) from the build folder, with its desktop entry, AppStream
#    metadata, file type and manual pages validated and the package checked by lintian;
#  - when run as root in CI (or with TAV1_PACKAGE_INSTALL_TEST=1): the .deb installed with
#    apt, both programs and the manual pages tried, and the package removed again;
#  - when the Windows build exists (build-windows/bin/*.exe): the Windows installer and zip
#    (scripts/package-windows.sh), and the installer's silent install and uninstall under
#    wine (scripts/test-windows-installer.sh).
#   scripts/package.sh [BUILD [WINDOWS_BUILD]]    (defaults build and build-windows)
# Installs the packages it needs when they are missing (as root, or through sudo).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh build package

build=${1:-build}
windows_build=${2:-build-windows}

if [[ ! -f $build/CMakeCache.txt ]]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
# cpack builds what is missing itself, but shows no progress while it does.
cmake --build "$build" -j "$(nproc)"

echo "== Debian package"
rm -rf "$build/packages"
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/packages/tav1_*_amd64.deb)
echo "$deb"
dpkg-deb --info "$deb" | sed -n 's/^ \(Version\|Depends\|Recommends\):/  \1:/p'

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
dpkg-deb -x "$deb" "$stage"
share=$stage/usr/share

echo "== Validators"
desktop-file-validate "$share"/applications/*.desktop
appstreamcli validate --no-net --no-color "$share"/metainfo/*.metainfo.xml
# The file type must be readable by the database desktops build from it.
mkdir -p "$stage/mime"
cp -r "$share/mime/packages" "$stage/mime/"
XDG_DATA_DIRS=$stage update-mime-database "$stage/mime"
grep -q '^application/x-jww:\*\.jww$' "$stage/mime/globs" || { echo "no *.jww glob" >&2; exit 1; }
for page in "$share"/man/man1/*.1.gz; do
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  if [[ -n $warnings ]]; then
    echo "$page:" >&2
    echo "$warnings" >&2
    exit 1
  fi
done
# Every option jwwmemo's help names is described in its manual page.
jwwmemo=$build/bin/jwwmemo
page=$(zcat "$share/man/man1/jwwmemo.1.gz" | sed 's/\\-/-/g')
missing=0
for command in show check set apply restore; do
  for option in $("$jwwmemo" "$command" --help | grep -oE '(^|[ ,])--?[a-z0-9][a-z0-9-]*' | tr -d ' ,' | sort -u); do
    if ! grep -qe "$option" <<<"$page"; then
      echo "jwwmemo.1 does not describe $command $option" >&2
      missing=1
    fi
  done
done
((missing == 0))
echo "desktop entry, metadata, file type and manual pages: valid"

# lintian refuses to run as root without this; errors fail, warnings are shown.
lintian --allow-root --fail-on error --info "$deb"
echo "lintian: no errors"

if [[ $(id -u) -eq 0 && ( "${CI:-}" == "true" || "${TAV1_PACKAGE_INSTALL_TEST:-}" == "1" ) ]]; then
  echo "== Install, use and remove the package"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$(realpath "$deb")" >/dev/null
  [[ $(command -v jwwmemo) == /usr/bin/jwwmemo && $(command -v tav1) == /usr/bin/tav1 ]]
  jwwmemo --version
  man -w jwwmemo tav1
  LC_ALL=C.UTF-8 MANWIDTH=80 man jwwmemo | grep -q 'jwwmemo - show, check and set'
  grep -q 'application/x-jww' /usr/share/applications/mimeinfo.cache
  # The window starts and keeps running until it is stopped (timeout's 124).
  status=0
  QT_QPA_PLATFORM=offscreen timeout 3 tav1 >/dev/null 2>&1 || status=$?
  if ((status != 124)); then echo "tav1 ended by itself with status $status" >&2; exit 1; fi
  DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq tav1 >/dev/null
  if [[ -e /usr/bin/tav1 || -e /usr/share/doc/tav1 ]]; then echo "files left after purge" >&2; exit 1; fi
  echo "installed, used and removed"
fi

if [[ -f $windows_build/bin/tav1.exe && -f $windows_build/bin/jwwmemo.exe ]]; then
  echo "== Windows installer and zip"
  scripts/package-windows.sh "$windows_build"
  if command -v wine >/dev/null; then
    scripts/test-windows-installer.sh "$windows_build"
  else
    echo "wine is missing: the installer is not tried"
  fi
else
  echo "== No Windows build in $windows_build: no Windows installer"
fi
