#!/usr/bin/env bash
# Makes the sandbox ad network's test creatives in content/ads/ with the ffmpeg tool: a 6 second
# video and three pictures, each marked TEST AD. Run again after changing a look; the outputs
# are committed (small), so nobody needs to run this to play.
set -euo pipefail
cd "$(dirname "$0")/../content/ads"
FONT=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
ff() { ffmpeg -hide_banner -loglevel error -y "$@"; }

# Video: 480x270, 15 fps, H.264 baseline in MP4 (progressive, moov first), no sound.
ff -f lavfi -i "color=c=0x1d3557:s=480x270:d=6:r=15" \
  -vf "drawbox=x=0:y=0:w=iw*t/6:h=8:color=0xe63946:t=fill,\
drawtext=fontfile=$FONT:text='TEST AD':fontcolor=white:fontsize=64:x=(w-tw)/2:y=70,\
drawtext=fontfile=$FONT:text='Kovra sandbox video':fontcolor=0xa8dadc:fontsize=22:x=(w-tw)/2:y=150,\
drawtext=fontfile=$FONT:text='%{eif\:6-t\:d}':fontcolor=white:fontsize=36:x=(w-tw)/2:y=195" \
  -c:v libx264 -profile:v baseline -pix_fmt yuv420p -crf 30 -movflags +faststart test_video.mp4

picture() {  # name width height fontsize colour
  ff -f lavfi -i "color=c=$5:s=$2x$3:d=1" -frames:v 1 \
    -vf "drawbox=x=0:y=0:w=iw:h=ih:color=white:t=2,\
drawtext=fontfile=$FONT:text='TEST AD':fontcolor=white:fontsize=$4:x=(w-tw)/2:y=(h-th)/2" "$1"
}
picture test_banner_320x50.png 320 50 30 0x457b9d
picture test_banner_728x90.png 728 90 52 0x457b9d
picture test_interstitial_480x320.png 480 320 72 0x2a9d8f
ls -l
