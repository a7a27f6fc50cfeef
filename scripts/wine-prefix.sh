#!/usr/bin/env bash
# Makes the Wine prefix in $WINEPREFIX ready for tarvido.exe: boots it, and applies the settings
# below, whenever they differ from the ones the prefix last got in full. The caller sets the
# Wine environment (WINEPREFIX, WINEARCH, WINEDEBUG, WINEDLLOVERRIDES) and DISPLAY.
#   wine-prefix.sh [DESKTOP_SIZE]   with a size such as 400x320, every window lives inside one
#                                   virtual desktop, so that captions are drawn and focus does
#                                   not depend on an X window manager
set -euo pipefail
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

# Written last: a set-up cut short is done again, and booting a prefix again is harmless.
applied="$WINEPREFIX/tarvido-settings.reg"
if cmp -s "$applied" <(printf '%s' "$settings"); then
    exit 0
fi
mkdir -p "$WINEPREFIX"
rm -f "$applied"
timeout 300 wineboot --init </dev/null
printf '%s' "$settings" >"$applied.new"
timeout 60 wine reg import "Z:$applied.new" </dev/null
# The desktop reads its settings when it starts: let this server and its desktop end first.
timeout 60 wineserver -w
mv "$applied.new" "$applied"
