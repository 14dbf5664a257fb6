#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need; does nothing when all are there.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config clang-format
  qt6-base-dev qt6-translations-l10n libgl-dev libx11-dev
  firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-server firebird3.0-utils
  libsodium-dev libfreexl-dev libxlsxwriter-dev python3-xlrd
  libxml2-dev libxml2-utils
  libbenchmark-dev
  poppler-utils
  xsltproc python3-lxml libsaxonhe-java default-jre-headless
  qt6-image-formats-plugins fonts-dejavu-core
  xvfb x11-xkb-utils libxtst-dev
  libqt6svg6
  dpkg-dev desktop-file-utils appstream
  locales
)

# Our users run the program in Turkish (tr_TR.UTF-8) and the tests run it so; a fresh Debian
# has only the C locales. Generated once, when it is missing.
ensure_turkish_locale() {
  locale -a 2>/dev/null | grep -qi '^tr_TR\.utf-\?8$' && return 0
  local sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  echo "Türkçe yerel ayar (tr_TR.UTF-8) oluşturuluyor"
  if [ -f /etc/locale.gen ] && grep -q '^# *tr_TR.UTF-8 UTF-8' /etc/locale.gen; then
    "${sudo_cmd[@]}" sed -i 's/^# *tr_TR.UTF-8 UTF-8/tr_TR.UTF-8 UTF-8/' /etc/locale.gen
  elif ! grep -q '^tr_TR.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
    echo 'tr_TR.UTF-8 UTF-8' | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
  fi
  "${sudo_cmd[@]}" locale-gen
}

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  ensure_turkish_locale
  exit 0
fi

echo "Eksik paketler kuruluyor: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
ensure_turkish_locale
