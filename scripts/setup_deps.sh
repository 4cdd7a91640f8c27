#!/usr/bin/env bash
# Installs the build dependencies that a fresh Debian machine lacks.
set -euo pipefail
need=()
[ -f /usr/include/netcdf.h ] || need+=(libnetcdf-dev)
command -v ncdump >/dev/null 2>&1 || need+=(netcdf-bin)
command -v cmake >/dev/null 2>&1 || need+=(cmake)
command -v g++ >/dev/null 2>&1 || need+=(g++)
command -v pkg-config >/dev/null 2>&1 || need+=(pkg-config)
command -v make >/dev/null 2>&1 || need+=(make)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev googletest)
# The fuzz target of the station reader: clang and its libFuzzer runtime
# (libclang-rt-dev follows Debian's default clang).
command -v clang++ >/dev/null 2>&1 || need+=(clang)
if ! command -v clang++ >/dev/null 2>&1 || [ ! -f "$(clang++ --print-runtime-dir)/libclang_rt.fuzzer-x86_64.a" ]; then
  need+=(libclang-rt-dev)
fi
if [ ${#need[@]} -gt 0 ]; then
  echo "installing: ${need[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${need[@]}"
fi
