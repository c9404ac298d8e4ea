#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Vantle
# Agent needs. Idempotent: when everything is present it only checks.
set -euo pipefail

PACKAGES=(
  # build
  cmake ninja-build ccache g++ pkg-config git python3
  # the include check compiles each file on its own with clang (cmake/IncludeCheck.cmake)
  clang
  # links the test binaries about ten times faster than GNU ld
  mold
  qt6-base-dev qt6-base-dev-tools qcoro-qt6-dev libssl-dev openssl
  qt6-webengine-dev qt6-webchannel-dev qt6-svg-dev qt6-charts-dev
  qt6-speech-dev qt6-multimedia-dev libqscintilla2-qt6-dev
  # run time: WebP and TIFF pictures in the image viewer and the image cache
  qt6-image-formats-plugins
  libsecret-1-dev libglib2.0-dev libvterm-dev libssh-dev
  # attached documents and pictures: PDF text, text recognition, HEIC, text encodings
  libpoppler-qt6-dev libtesseract-dev tesseract-ocr-eng libheif-dev libuchardet-dev libplist-dev
  # run time: JavaScript libraries placed beside the agent's web pages
  node-react node-react-dom
  # run time: publishing a project to GitHub
  gh
  # the key-to-damage bench: X damage events and test input (left out of the build without them)
  libxcb-damage0-dev libxcb-xtest0-dev
  # tests
  libgtest-dev libgmock-dev xvfb xauth dbus dbus-x11 gnome-keyring
  python3-dbus python3-gi python3-venv
  # the notebook tests check our ipynb files against Debian's nbformat
  python3-nbformat
  # pip for the package installer's tests, copied among the fake runtime's resources
  python3-pip-whl
  # HEIC fixtures for the attachment tests
  libheif-examples
  # the SSH tests start their own sshd on loopback (the system's is never used)
  openssh-server openssh-client
  # run time: the console's shell fallback prefers zsh
  zsh
  # run time: the desktop entry and the "vantleagent:" link handler
  desktop-file-utils xdg-utils
  # run time: faces standing in for Menlo (DejaVu Sans Mono) and Courier New (Liberation Mono)
  fonts-dejavu-core fonts-liberation2
  # the emoji the screens and the log lines use
  fonts-noto-color-emoji
  # speech output (speech-dispatcher with espeak-ng) and dictation (PocketSphinx, English model)
  libspeechd-dev speech-dispatcher speech-dispatcher-espeak-ng libpocketsphinx-dev pocketsphinx-en-us
  # the speech tests: a PulseAudio null sink, flite voices to dictate, sox to measure what was played
  pulseaudio pulseaudio-utils flite sox
)

SUDO=""
if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi

# npm fetches the pinned grammar and web vendor packages. Debian's npm, unless
# a Node.js install that brings its own (and conflicts with Debian's) is there.
ensure_npm() {
  command -v npm >/dev/null && return 0
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q -o DPkg::Lock::Timeout=600 npm
}

missing=()
for pkg in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done

if ((${#missing[@]} == 0)); then
  echo "install-deps: all ${#PACKAGES[@]} packages present"
  ensure_npm
  "$(dirname "$0")/fetch-web-vendor.sh"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q -o DPkg::Lock::Timeout=600 "${missing[@]}"
ensure_npm
"$(dirname "$0")/fetch-web-vendor.sh"
