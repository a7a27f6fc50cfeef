#!/usr/bin/env bash
# Makes the Wine prefix in $WINEPREFIX ready for tarvido.exe, with the settings below. The caller
# has sourced environment.sh, set DISPLAY, and stopped every Wine process of the prefix.
#   prefix.sh [DESKTOP_SIZE]           set the prefix up, unless it is ready
#   prefix.sh --check [DESKTOP_SIZE]   exit 0 when it is ready, 1 when a set-up is due
# With a size such as 400x320, every window lives inside one virtual desktop, so that captions
# are drawn and focus does not depend on an X window manager.
# A new prefix is built beside the old one, as PREFIX.new, and takes its place only once it is
# complete: a set-up cut short at any moment (Ctrl-C) is simply done again from scratch.
set -euo pipefail
check_only=no
if [ "${1:-}" = --check ]; then
    check_only=yes
    shift
fi
desktop_size=${1:-}

# Debian's Wine looks for its own fonts (package fonts-wine, /usr/share/wine/fonts) under
# "Z:\usr\share\wine\../fonts", a path that Wine cannot resolve. Without them Marlett is missing
# and the close box shows a plain "r". Wine also loads the folders listed here.
settings='REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\Fonts]
"Path"="Z:\\usr\\share\\wine\\fonts"
'
if [ -n "$desktop_size" ]; then
    settings+="
[HKEY_CURRENT_USER\\Software\\Wine\\Explorer]
\"Desktop\"=\"Default\"

[HKEY_CURRENT_USER\\Software\\Wine\\Explorer\\Desktops]
\"Default\"=\"$desktop_size\"
"
else
    settings+='
[HKEY_CURRENT_USER\Software\Wine\Explorer]
"Desktop"=-
'
fi

prefix=$WINEPREFIX
applied=tarvido-settings.reg
if cmp -s "$prefix/$applied" <(printf '%s' "$settings"); then
    exit 0
fi
[ "$check_only" = no ] || exit 1

new="$prefix.new"
rm -rf "$new" "$prefix.old"
mkdir -p "$new"
export WINEPREFIX=$new
timeout 300 wineboot --init </dev/null
printf '%s' "$settings" >"$new/$applied.new"
timeout 60 wine reg import "Z:$new/$applied.new" </dev/null
# The desktop reads its settings when it starts: let this server and its desktop end first.
timeout 60 wineserver -w
mv "$new/$applied.new" "$new/$applied"
if [ -e "$prefix" ]; then
    mv "$prefix" "$prefix.old"
fi
mv "$new" "$prefix"
rm -rf "$prefix.old"
