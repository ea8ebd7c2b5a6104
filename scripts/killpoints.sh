#!/bin/sh
# Runs the kill-point harness over every kill point of every multi-file action, each with the
# folders a power cut there could leave, and prints, per action and in total, the points tried
# and the folders that were neither the state before nor the state after the action (which must
# be 0). Builds the harness first.
set -e
cd "$(dirname "$0")/.."
cmake -S . -B build -G "Unix Makefiles" >/dev/null
cmake --build build -j2 --target killpoints >/dev/null
exec build/killpoints --stride 1
