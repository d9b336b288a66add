#!/usr/bin/env bash
# Installs what the build needs, builds the Release VST3 and installs dravMOK.vst3 into ~/.vst3.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/deps.sh"

build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache
CCACHE_SLOPPINESS=time_macros cmake --build "$build" --target dravMOK_VST3

bundle="$build/dravMOK_artefacts/Release/VST3/dravMOK.vst3"
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/dravMOK.vst3"
cp -R "$bundle" "$HOME/.vst3/"
echo "Installed $HOME/.vst3/dravMOK.vst3"
