#!/usr/bin/env bash
# scripts/build-page on a small stand-in page whose build counts its runs: a start with nothing
# changed builds nothing, and every change to what the page is made from, or to dist/, builds.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# The stand-in has no tools folder of its own: the tree's node goes first on PATH.
source "$here/../node-env"
quorvel_node_require
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/scripts" "$root/web/src"
cp "$here/../build-page" "$here/../node-env" "$root/scripts/"
cat > "$root/web/package.json" <<'JSON'
{ "name": "stand-in", "private": true, "scripts": { "build": "node build.mjs" } }
JSON
cat > "$root/web/build.mjs" <<'JS'
import { appendFileSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
const text = readFileSync('src/main.txt', 'utf8');
if (text.startsWith('fail')) process.exit(1);
mkdirSync('../dist', { recursive: true });
writeFileSync('../dist/index.html', text);
appendFileSync('../builds.log', 'x');
JS
echo one > "$root/web/src/main.txt"
echo '{}' > "$root/web/package-lock.json"

failures=0
builds() { [ -f "$root/builds.log" ] && wc -c < "$root/builds.log" | tr -d ' ' || echo 0; }
step() { # step WHAT EXPECTED_BUILDS_AFTER
  bash "$root/scripts/build-page" >/dev/null 2>&1 || true
  if [ "$(builds)" != "$2" ]; then
    echo "FAIL: $1: $(builds) builds, expected $2"
    failures=$((failures + 1))
  fi
}

step 'the first build' 1
step 'nothing changed' 1
touch "$root/web/src/main.txt"
step 'a source written again with the same bytes' 1
echo two > "$root/web/src/main.txt"
step 'a source changed' 2
[ "$(cat "$root/dist/index.html")" = two ] || { echo 'FAIL: dist/ does not hold the changed source'; failures=$((failures + 1)); }
step 'nothing changed after a rebuild' 2
echo '{"lockfileVersion": 3}' > "$root/web/package-lock.json"
step 'the lock changed' 3
echo extra > "$root/web/src/new.txt"
step 'a source added' 4
rm "$root/web/src/new.txt"
step 'a source removed' 5
mkdir -p "$root/web/node_modules"
echo '{"packages": {}}' > "$root/web/node_modules/.package-lock.json"
step 'the installed packages changed' 6
echo junk > "$root/web/node_modules/some-file.js"
step 'a file of an installed package (covered by the lock)' 6
echo edited > "$root/dist/index.html"
step 'dist/ edited by hand' 7
rm "$root/dist/index.html"
step 'dist/ gone' 8
echo fail > "$root/web/src/main.txt"
step 'a failing build' 8
echo two > "$root/web/src/main.txt"
step 'back to a source that builds, after a failed build' 9

if [ "$failures" -gt 0 ]; then exit 1; fi
echo 'build-page: all cases pass'
