#!/usr/bin/env bash
# Installs what is missing, builds, prepares a data folder on the first run and starts the program.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
cd "$root"
scripts/install-deps.sh
scripts/build.sh

bin="$root/build/bin"
settings="$bin/Ayarlar/Db_Ayar.ini"
data="${XDG_DATA_HOME:-$HOME/.local/share}/korvan-velunta/veri"

if [ ! -s "$settings" ]; then
  if [ -f "$data/FIRMA.FDB" ]; then
    mkdir -p "$bin/Ayarlar"
    printf '[DB_YOL]\nVeri Tabanı Yol=%s\n' "$data" > "$settings"
    echo "Var olan veri klasörü kullanılıyor: $data"
  else
    echo "İlk çalıştırma: örnek verilerle bir veri klasörü hazırlanıyor: $data"
    "$bin/korvan-cli" init "$data" --demo
  fi
fi

if [ -x "$bin/korvan" ]; then
  exec "$bin/korvan"
fi
echo "Veri klasörü hazır ($data). Programın penceresi henüz derlenmiyor; bu adım burada biter."
