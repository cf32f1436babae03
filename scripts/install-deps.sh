#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Tav1 need, when missing.
#
#   scripts/install-deps.sh [GROUP...]     (default: build test)
#
#   build    compilers, CMake, the libraries, Qt, the form's fonts and xvfb (scripts/run.sh)
#   package  what scripts/package.sh needs: the Debian package's tools and validators, NSIS,
#            zip and the guide's Markdown-to-HTML converter
#   test     clang and its sanitizer runtimes, wine, xdotool (to steer the window on a virtual
#            X server by hand) and everything of the package group
#   windows  the mingw-w64 cross compilers and what the Windows build takes from Debian
#            (with the installer, the zip and the guide it packs; zlib for mingw-w64 and
#            dpkg-dev, whose dpkg-source unpacks the sources the workbook libraries are
#            cross-built from)
#   fixtures LibreOffice Calc (headless), which scripts/make-workbook-fixtures.sh runs; not
#            needed to build or test: the fixtures it makes are committed
#
# One dpkg-query looks at every package first; when all are installed the script returns at
# once, without calling apt-get (so the README's commands do not reach the package manager on
# every run). Missing packages are installed as root, or through sudo.
set -euo pipefail

groups=("$@")
((${#groups[@]})) || groups=(build test)

# The packages' tools: cpack's Debian package (dpkg-shlibdeps, file), its validators, the
# manual pages' check; NSIS and zip for the Windows packages, python3-markdown for the guide
# they carry.
package_tools=(
  file dpkg-dev lintian appstream desktop-file-utils shared-mime-info man-db
  nsis zip python3-markdown
)

packages=()
for group in "${groups[@]}"; do
  case $group in
    build)
      packages+=(
        build-essential cmake ninja-build pkg-config ccache
        libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev nlohmann-json3-dev
        libxlsxwriter-dev libminizip-dev libexpat1-dev zlib1g-dev
        qt6-base-dev qt6-base-dev-tools libgl1-mesa-dev
        fonts-ipafont-gothic fonts-noto-cjk qt6-translations-l10n xvfb xauth
      )
      ;;
    package)
      packages+=("${package_tools[@]}")
      ;;
    test)
      packages+=(clang-14 libclang-rt-14-dev imagemagick wine wine64 xdotool "${package_tools[@]}")
      ;;
    windows)
      packages+=(
        cmake ninja-build ccache
        g++-mingw-w64-x86-64-posix wine wine64 nsis zip python3-markdown
        googletest libcli11-dev nlohmann-json3-dev
        libz-mingw-w64-dev dpkg-dev
      )
      ;;
    fixtures)
      packages+=(libreoffice-calc-nogui python3)
      ;;
    *)
      echo "install-deps: unknown group '$group' (build, package, test, windows, fixtures)" >&2
      exit 2
      ;;
  esac
done

# "ii" is an installed package; packages dpkg has never heard of are not listed at all.
installed=$(dpkg-query -W -f='${Package} ${db:Status-Abbrev}\n' "${packages[@]}" 2>/dev/null |
  awk '$2 == "ii" {print $1}' || true)
missing=()
for package in "${packages[@]}"; do
  if ! grep -qxF "$package" <<<"$installed"; then
    [[ " ${missing[*]} " == *" $package "* ]] || missing+=("$package")
  fi
done
((${#missing[@]})) || exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
