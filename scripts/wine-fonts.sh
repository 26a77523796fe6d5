#!/usr/bin/env bash
# Gives the Wine prefix in $WINEPREFIX a font for the Chinese texts (the About box,
# its system-menu entry), on a system whose code page is not Chinese. Needs the
# Debian package fonts-wqy-microhei (scripts/setup.sh installs it).
set -u
for face in "宋体" SimSun; do
  wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" /d "WenQuanYi Micro Hei" /f >/dev/null 2>&1 || true
done
for face in Tahoma "MS Sans Serif" "Microsoft Sans Serif"; do
  wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' /v "$face" \
    /t REG_MULTI_SZ /d "wqy-microhei.ttc,WenQuanYi Micro Hei" /f >/dev/null 2>&1 || true
done
