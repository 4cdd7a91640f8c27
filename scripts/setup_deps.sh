#!/usr/bin/env bash
# Installs the build dependencies that a fresh Debian machine lacks. Not
# root and without sudo, it names the packages to install and fails.
set -euo pipefail
need=()
# Libraries by their pkg-config modules, tools by their commands.
has_module() { command -v pkg-config >/dev/null 2>&1 && pkg-config --exists "$1"; }
command -v pkg-config >/dev/null 2>&1 || need+=(pkg-config)
has_module netcdf || need+=(libnetcdf-dev)
has_module gtest || need+=(libgtest-dev googletest)
command -v ncdump >/dev/null 2>&1 || need+=(netcdf-bin)
command -v cmake >/dev/null 2>&1 || need+=(cmake)
command -v g++ >/dev/null 2>&1 || need+=(g++)
command -v make >/dev/null 2>&1 || need+=(make)
# The fuzz targets and the sanitizer pass: clang, and its libFuzzer runtime
# (libclang-rt-dev follows Debian's default clang), checked by linking a
# fuzz target.
fuzzer_links() {
  command -v clang++ >/dev/null 2>&1 || return 1
  local dir status=0
  dir=$(mktemp -d)
  printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' >"$dir/target.cpp"
  clang++ -fsanitize=fuzzer "$dir/target.cpp" -o "$dir/target" >/dev/null 2>&1 || status=1
  rm -rf "$dir"
  return "$status"
}
command -v clang++ >/dev/null 2>&1 || need+=(clang)
fuzzer_links || need+=(libclang-rt-dev)
if [ ${#need[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    as_root=()
  elif command -v sudo >/dev/null 2>&1; then
    as_root=(sudo)
  else
    echo "setup_deps.sh: missing Debian packages: ${need[*]}" >&2
    echo "setup_deps.sh: not root and no sudo; as root, run: apt-get install ${need[*]}" >&2
    exit 1
  fi
  echo "installing: ${need[*]}"
  "${as_root[@]}" apt-get update -qq
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}"
fi
