#!/usr/bin/env bash
# Installs the Debian packages the build, the game and the tests need, when any are missing.
set -euo pipefail
PKGS=(build-essential cmake pkg-config ccache git
      libbullet-dev libsdl2-dev libgl-dev libgl1-mesa-dri libegl-mesa0 libopenal-dev libopenal1
      libsndfile1-dev nlohmann-json3-dev libfreetype-dev libfontconfig-dev libharfbuzz-dev libspng-dev
      libjpeg62-turbo-dev libturbojpeg0-dev libcurl4-openssl-dev libssl-dev
      libavformat-dev libavcodec-dev libswscale-dev libavutil-dev libhowardhinnant-date-dev tzdata openssl
      libgtest-dev libgmock-dev libbenchmark-dev
      fonts-dejavu-core fonts-noto-color-emoji xvfb xauth)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then exit 0; fi
if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq || true
  apt-get install -y --no-install-recommends "${missing[@]}"
elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
  sudo DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
else
  echo "Missing packages. Install them with:" >&2
  echo "  sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
