#!/bin/sh
# Takes the README's screenshots with the game itself: one scripted run on level 1 from a first
# start, at 1280x720 and at 720x1280, offscreen (no display needed). Usage: take-screenshots.sh [KOVRA]
set -e
here=$(cd "$(dirname "$0")" && pwd)
kovra=${1:-$here/../../build/release/src/app/kovra}
for size in 1280x720 720x1280; do
    work=$(mktemp -d)
    sed -e "s|OUT|$here|" -e "s|SIZE|$size|" "$here/tour.txt" > "$work/tour.txt"
    SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$kovra" --fixed-step --window "$size" --seed 3 \
        --data-dir "$work/data" --config "$here/level-first.json" --script "$work/tour.txt" > "$work/out" 2>&1 ||
        { cat "$work/out"; exit 1; }
    rm -rf "$work"
done
