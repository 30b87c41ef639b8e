#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need.
# Safe to run again: only missing packages are installed.
set -euo pipefail

PKGS=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql
  qt6-charts-dev qt6-serialport-dev libqt6opengl6-dev libgl-dev
  libsodium-dev zlib1g-dev libminizip-dev libfreexl-dev
  libcurl4-openssl-dev libzint-dev
  fonts-wqy-microhei unicode-data qt6-translations-l10n
  postgresql-15 postgresql-contrib postgresql-client-15
  dbus-daemon poppler-utils openssl python3-aiosmtpd python3-openpyxl python3-xlrd python3-xlwt zbar-tools
)

missing=()
for p in "${PKGS[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
