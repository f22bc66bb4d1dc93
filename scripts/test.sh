#!/usr/bin/env bash
# Sets up what is missing, builds everything and runs every test suite:
# the native build with CTest, then each further phase in scripts/ci/.
source "$(dirname "$0")/lib.sh"
cd "$ROOT"
for phase in scripts/ci/*.sh; do
  echo "== phase $(basename "$phase")"
  bash "$phase"
done
echo "== all test phases passed"
