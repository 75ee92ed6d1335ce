#!/bin/bash
# Tests of a release made by make-dist.sh, under Wine in fresh prefixes:
#   dist_test.sh DIST WORK [BUILD]
# DIST is what make-dist.sh wrote, WORK a scratch folder (emptied first),
# BUILD the build folder whose win32 and win64 test builds the release is
# compared with (optional). Prints one line per check and a summary.
#
# - the release files: checksums, imports of system DLLs only, no debug
#   information inside but a link to it, sizes;
# - a 64-bit prefix: silent install, both controls registered in both
#   registry views, a script through the 64-bit and the 32-bit cscript and a
#   C++ host built against the kit (both bits) read a height from a synthetic
#   client, kdpatch.exe runs, the uninstall entry is there; silent uninstall
#   leaves the registry and the file tree as they were; then installed twice
#   and uninstalled once, the same; then installed into one folder and again
#   into another (/D=): nothing is left in the first, the controls are
#   registered from the second, and one uninstall leaves nothing; last, a
#   setup whose control cannot be registered fails with its exit code and
#   leaves the registry and the file tree as they were; .kd2 files open
#   with kdpatch.exe while installed, and an association .kd2 had before is
#   back after the uninstall; the setup refuses the 64-bit folder (and
#   folders in it) and a folder holding a user's files, with exit code 2;
#   the uninstaller keeps installed files the user changed, and a copy of it
#   in another folder removes nothing; last, the setup's and the
#   uninstaller's pages, walked through as a person would (a screenshot of
#   each under WORK/ARCH/pages/), install and uninstall the same;
# - a 32-bit prefix: the same with the 32-bit control only.
# The two prefixes are tested at the same time, each with its own session
# (display and wineserver) of the launcher cmake/wine-run.sh, which the
# Windows tests of the build use too.
#
# "As before" means: the keys the setup owns are as they were, and nothing
# else under HKLM\Software and the user's keys changed, but for the keys of
# Wine's own listed in volatile_keys below.
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
run="$root/cmake/wine-run.sh"
# The wineserver ends this many seconds after the prefix's last program (as
# Wine's own default), which is what waiting for an idle prefix waits for.
export WINE_RUN_LINGER=3
dist=$(cd "$1" && pwd)
work=$2
build=${3:-}

rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)

version=$(sed -n 's/^[0-9a-f]*  orvane-\(.*\)-setup\.exe$/\1/p' "$dist/SHA256SUMS")
setup="$dist/orvane-$version-setup.exe"

passed=0
failed=0
log() { echo "$*"; }
pass() { passed=$((passed + 1)); log "ok    $*"; }
fail() { failed=$((failed + 1)); log "FAIL  $*"; }
check() {  # DESCRIPTION COMMAND...: passes when COMMAND succeeds; returns its result
  local what=$1
  shift
  if "$@" >"$work/check.out" 2>&1; then pass "$what"; else fail "$what"; sed 's/^/      /' "$work/check.out"; return 1; fi
}

# --- The release files -------------------------------------------------------

# The lines of release.txt: bits target file kind.
release_files() { grep -E '^[0-9]' "$here/../release.txt"; }

check_release_files() {
  check "SHA256SUMS matches every file of the release" \
    sh -c "cd '$dist' && sha256sum --quiet -c SHA256SUMS"
  check "the setup program orvane-$version-setup.exe has the version $version in its version block" \
    sh -c "i686-w64-mingw32-windres -i '$setup' -O rc | grep -q '^ *FILEVERSION ${version//./, }, 0\$'"

  mkdir -p "$work/zip"
  check "the zip unpacks" unzip -q "$dist/orvane-$version.zip" -d "$work/zip"
  local top="$work/zip/orvane-$version"
  local f objdump dlls bad
  for f in $(release_files | awk '{ print $1 "-bit/" $3 }'); do
    case $f in 64-bit/*) objdump=x86_64-w64-mingw32-objdump ;; *) objdump=i686-w64-mingw32-objdump ;; esac
    if [ ! -f "$top/$f" ]; then fail "zip has no $f"; continue; fi
    # Only DLLs every Windows has: no runtime of the compiler.
    dlls=$("$objdump" -p "$top/$f" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u | tr '\n' ' ')
    bad=$(for d in $dlls; do
      case $d in
        kernel32.dll | user32.dll | gdi32.dll | advapi32.dll | ole32.dll | oleaut32.dll | \
          comctl32.dll | comdlg32.dll | shell32.dll | shlwapi.dll | msvcrt.dll | \
          ws2_32.dll | mswsock.dll) ;;
        *) echo "$d" ;;
      esac
    done)
    if [ -n "$dlls" ] && [ -z "$bad" ]; then pass "$f imports only system DLLs: $dlls"; else fail "$f imports $bad"; fi
    # The version of the release, which the setup's name gives, in the version block.
    check "$f has the version $version in its version block" \
      sh -c "${objdump%objdump}windres -i '$top/$f' -O rc | grep -q '^ *FILEVERSION ${version//./, }, 0\$'"
    if "$objdump" -h "$top/$f" | grep -q '\.debug_'; then fail "$f carries debug information"; else pass "$f is stripped"; fi
    check "$f links to its debug information $(basename "$f").debug" \
      sh -c "'$objdump' -h '$top/$f' | grep -q gnu_debuglink && [ -s '$dist/debug/$f.debug' ]"
  done

  # The sizes against the test builds, which keep their debug information.
  local bits size test_size
  for bits in 32 64; do
    size=$(stat -c %s "$top/$bits-bit/ORVANE.OCX" 2>/dev/null || echo 0)
    test_size=
    [ -n "$build" ] && test_size=$(stat -c %s "$build/win$bits/mapcontrol/host/win32/ORVANE.OCX" 2>/dev/null)
    if [ -n "$test_size" ] && [ "$size" -gt 0 ]; then
      log "      ORVANE.OCX $bits-bit: release $size bytes, test build $test_size bytes" \
        "($((test_size / size)) times as large)"
      if [ $((size * 4)) -lt "$test_size" ]; then pass "release ORVANE.OCX $bits-bit is much smaller than the test build"
      else fail "release ORVANE.OCX $bits-bit is $size bytes, the test build $test_size"; fi
    else
      log "      ORVANE.OCX $bits-bit: release $size bytes"
    fi
  done

  check "the kit has the type library, the header, the GUID file and the samples" \
    test -s "$dist/kit/orvane.tlb" -a -s "$dist/kit/include/orvane.h" -a -s "$dist/kit/include/orvane_i.c" \
    -a -s "$dist/kit/samples/kit_host.cpp" -a -s "$dist/kit/samples/orvane-demo.vbs"
}

# --- A C++ host built against the kit ------------------------------------------

build_kit_hosts() {
  local bits triple
  for bits in 32 64; do
    if [ $bits = 64 ]; then triple=x86_64-w64-mingw32; else triple=i686-w64-mingw32; fi
    # Nothing but the kit and the system's libraries.
    check "kit_host.cpp ($bits-bit) builds against the kit's header" \
      "$triple-g++-posix" -std=c++17 -O1 -Wall -I"$dist/kit/include" "$dist/kit/samples/kit_host.cpp" \
      -x c "$dist/kit/include/orvane_i.c" -static -lole32 -loleaut32 -luuid -o "$work/kit_host$bits.exe"
  done
}

# The helper that reads and presses the setup's controls.
build_dialog_helper() {
  check "the dialog helper builds" i686-w64-mingw32-gcc -municode -O1 -Wall -static \
    "$here/win32/dialog.c" -o "$work/dialog.exe"
}

# --- One Wine prefix -------------------------------------------------------------

# The control is asked for the height of cell (3, 5) of map 0 of this client:
# one block of map 0, whose cell (3, 5) (index 43, altitude at byte
# 4 + 43 * 3 + 2) is 42 high.
write_client() {
  mkdir -p "$1"
  { head -c 135 /dev/zero; printf '\052'; head -c 60 /dev/zero; } >"$1/map0.mul"
  : >"$1/patch.kd2"
}

# Runs the tests of one prefix; ARCH is win64 or win32. Output goes to the
# caller, who runs two of these at once and prints each log afterwards.
test_prefix() {
  local arch=$1
  local dir="$work/$arch"
  local prefix="$dir/prefix"
  mkdir -p "$dir"
  # The prefix itself, for the checks that look at its files.
  export WINEPREFIX="$prefix"
  # Every Wine program gets a generous time limit, so that a hung one fails
  # its check instead of stopping the run.
  W() { timeout 300 "$run" "$prefix" "$arch" "$@" </dev/null; }
  # The same as a command line for the checks run through sh -c.
  local wine="timeout 300 '$run' '$prefix' '$arch'"
  # Waits until every program of the prefix has ended, also those that were
  # started by others and run on (the uninstaller runs from a copy of
  # itself).
  idle() { timeout 300 "$run" "$prefix" "$arch" --wait; }
  # The setup; its exit code and when it ended are kept for the explanation
  # of a failed check.
  local setup_rc=none setup_ended=
  run_setup() {
    W "Z:${setup//\//\\}" "$@"
    setup_rc=$?
    setup_ended=$(date +%s)
    return $setup_rc
  }
  # The prefix's programs and its display end with the tests, however they
  # end. (Expanded now: the trap runs after this function's variables are gone.)
  trap "'$run' '$prefix' '$arch' --shutdown" EXIT

  check "$arch: a fresh prefix" timeout 300 "$run" "$prefix" "$arch" --init
  local booted
  booted=$(date +%s)
  idle
  # The display of the session, where the programs' windows are looked for.
  DISPLAY=$("$run" "$prefix" "$arch" --display)
  export DISPLAY
  local client="$dir/client"
  write_client "$client"
  local wclient="Z:${client//\//\\}"
  local script="Z:${here//\//\\}\\height.vbs"
  local pf32='C:\Program Files'
  local sysdir32='C:\windows\system32'
  if [ "$arch" = win64 ]; then pf32='C:\Program Files (x86)'; sysdir32='C:\windows\syswow64'; fi
  local pf64='C:\Program Files'
  # The folder of the 32-bit control and the rest; /D= may change it.
  local dir32="$pf32\\Orvane"
  local clsid='{C5D39103-7BCA-420C-8167-F45A9C068BFB}'
  local libid='{C9166E88-525A-4C39-9378-F24749938ED0}'
  local uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Orvane'

  # The script hosts register their own type library when first used, so
  # they run once before the registry is taken as it was.
  W "$sysdir32\\cscript.exe" //nologo "$script" >/dev/null 2>&1
  [ "$arch" = win64 ] && W cscript.exe //nologo "$script" >/dev/null 2>&1
  snapshot "$dir/before"

  check "$arch: silent install" run_setup /S
  idle
  check_installed "$arch" 1

  # Uninstalled as the installed programs list does it.
  local quiet
  quiet=$(W reg query "$uninstall_key" /v QuietUninstallString /reg:32 | tr -d '\r' |
    sed -n 's/^ *QuietUninstallString *REG_SZ *//p')
  check "$arch: the quiet uninstall command is the uninstaller with /S" \
    test "$quiet" = "\"$pf32\\Orvane\\uninstall.exe\" /S"
  check "$arch: silent uninstall" W "$pf32\\Orvane\\uninstall.exe" /S
  idle
  check_removed "$arch" "after uninstalling"

  # An upgrade: a second install over the first, then one uninstall.
  check "$arch: silent install" run_setup /S
  idle
  check "$arch: silent install over the installed one" run_setup /S
  idle
  check_installed "$arch" 2
  check "$arch: silent uninstall" W "$pf32\\Orvane\\uninstall.exe" /S
  idle
  check_removed "$arch" "after installing twice and uninstalling once"

  # An upgrade into another folder: the earlier install goes (its own
  # uninstaller removes it), and the one install left is the new one,
  # registered from its folder.
  check "$arch: silent install" run_setup /S
  idle
  dir32='C:\OrvaneMoved'
  check "$arch: silent install over the installed one into another folder with /D=" \
    run_setup /S "/D=$dir32"
  idle
  check "$arch: nothing is left of the earlier install in $pf32\\Orvane" test ! -e "$(unix_path "$pf32")/Orvane"
  check_installed "$arch" 3
  check "$arch: silent uninstall" W "$dir32\\uninstall.exe" /S
  idle
  check_removed "$arch" "after installing into one folder, then into another, and uninstalling once"

  # A control that cannot be registered (here it cannot be loaded) fails the
  # setup, with its exit code, and the setup takes back what it did: the
  # prefix is as the last snapshot found it. Nothing is left for the next
  # boot, so this snapshot needs no restart.
  WINEDLLOVERRIDES="orvane.ocx=d" check "$arch: a silent install whose control cannot be registered fails with exit code 2" \
    exits_with 2 run_setup /S
  idle
  snapshot "$dir/failed" no-restart
  compare_snapshots "$arch" "$dir/after" "$dir/failed" "as before the failed install"

  dir32="$pf32\\Orvane"
  test_earlier_association
  test_refused_folders
  test_uninstall_keeps
  test_pages
}

# A Start-menu shortcut of the setup, by its name, to its target.
check_shortcut() {  # WHAT NAME TARGET
  local lnk="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Orvane/$2.lnk"
  check "$1: the Start-menu shortcut \"$2\" to $3" \
    sh -c "test -f '$lnk' && strings '$lnk' | grep -qixF '$3'"
}

free_port() {  # a port of 127.0.0.1 that nothing listens on
  local port
  while :; do
    port=$((20000 + RANDOM % 40000))
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || break
  done
  echo "$port"
}

http_get() {  # PORT PATH: the body of a 200 answer from 127.0.0.1:PORT
  local answer
  answer=$(exec 3<>"/dev/tcp/127.0.0.1/$1" && printf 'GET %s HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n' "$2" >&3 &&
    timeout 30 cat <&3) || return 1
  case $answer in "HTTP/1."?" 200 "*) ;; *) return 1 ;; esac
  printf '%s\n' "${answer#*$'\r\n\r\n'}"
}

# The map server's Start-menu entry runs the launcher, which starts the
# server on the registered client and opens its page in the default browser.
# Here the client is the test's, registered for the run, the browser a
# command that writes down the address it is given, and the address a free
# port (the launcher's ORVANE_WEB_LISTEN).
check_web() {  # ARCH NAME LAUNCHER
  local key='HKLM\SOFTWARE\Origin Worlds Online\Ultima Online\1.0'
  local http='HKCR\http\shell\open\command'
  local browser
  browser=$(reg_default "$http")
  W reg add "$key" /v ExePath /d "$wclient\\client.exe" /f /reg:32 >/dev/null
  W reg add "$key" /v ExePath /d "$wclient\\client.exe" /f /reg:64 >/dev/null
  W reg add "$http" /ve /d 'C:\windows\system32\cmd.exe /c echo %1> C:\opened.txt' /f >/dev/null
  local port
  port=$(free_port)
  ORVANE_WEB_LISTEN="127.0.0.1:$port" "$run" "$prefix" "$arch" cmd /c "$3" </dev/null >"$dir/web.log" 2>&1 &
  local pid=$! tries=0
  while [ $tries -lt 120 ] && ! http_get "$port" /api/maps >"$dir/maps.json" 2>/dev/null; do
    sleep 0.5
    tries=$((tries + 1))
  done
  check "$1: \"$2\" starts the server on the registered client (its map 0 file opens)" \
    grep -q '"map": 0, [^}]*"files": {"map": true' "$dir/maps.json"
  tries=0
  while [ $tries -lt 60 ] && [ ! -s "$WINEPREFIX/drive_c/opened.txt" ]; do sleep 0.5; tries=$((tries + 1)); done
  check "$1: \"$2\" opens http://127.0.0.1:$port/ in the default browser" \
    sh -c "tr -d '\r ' <'$WINEPREFIX/drive_c/opened.txt' | grep -qxF 'http://127.0.0.1:$port/'"
  W taskkill /f /im orvane-serve.exe >/dev/null 2>&1
  wait $pid 2>/dev/null
  idle
  rm -f "$WINEPREFIX/drive_c/opened.txt"
  W reg add "$http" /ve /d "$browser" /f >/dev/null
  W reg delete 'HKLM\SOFTWARE\Origin Worlds Online' /f /reg:32 >/dev/null
  W reg delete 'HKLM\SOFTWARE\Origin Worlds Online' /f /reg:64 >/dev/null
  idle
}

# --- The .kd2 file type ------------------------------------------------------------

reg_default() {  # KEY: the default value of KEY, as the shell's programs see it
  W reg query "$1" /ve | tr -d '\r' | sed -n 's/^ *(Default) *REG_SZ *//p'
}

# .kd2 files are patch files for kdpatch.exe of the 32-bit folder.
check_kd2() {  # WHAT
  check "$1: .kd2 files are of the type Orvane.PatchFile" test "$(reg_default 'HKCR\.kd2')" = Orvane.PatchFile
  check "$1: Orvane.PatchFile opens with $dir32\\kdpatch.exe" \
    test "$(reg_default 'HKCR\Orvane.PatchFile\shell\open\command')" = "\"$dir32\\kdpatch.exe\" \"%1\""
}

# Opening a .kd2 file through the shell (as a double click does) starts
# kdpatch.exe on it.
check_opens_kd2() {  # ARCH
  "$run" "$prefix" "$arch" start "$wclient\\patch.kd2" </dev/null >"$dir/start.log" 2>&1 &
  local pid=$!
  if timeout 120 xdotool search --sync --onlyvisible --name "Kelderan Patch 1" >/dev/null 2>&1; then
    pass "$1: opening patch.kd2 through the shell shows kdpatch.exe's window"
  else
    fail "$1: opening patch.kd2 through the shell shows no kdpatch.exe window"
  fi
  W taskkill /im kdpatch.exe >/dev/null 2>&1
  wait $pid 2>/dev/null
  idle
}

# An association .kd2 had before the install is back after the uninstall,
# and the other program's file type is untouched.
test_earlier_association() {
  W reg add 'HKLM\Software\Classes\.kd2' /ve /d Other.Patch /f >/dev/null
  W reg add 'HKLM\Software\Classes\Other.Patch\shell\open\command' /ve /d 'other.exe "%1"' /f >/dev/null
  check "$arch: silent install over an earlier .kd2 association" run_setup /S
  idle
  check_kd2 "$arch (earlier association)"
  check "$arch: silent uninstall" W "$dir32\\uninstall.exe" /S
  idle
  check "$arch: after the uninstall .kd2 files are of the earlier type again" test "$(reg_default 'HKCR\.kd2')" = Other.Patch
  check "$arch: the earlier type still opens with its program" \
    test "$(reg_default 'HKCR\Other.Patch\shell\open\command')" = 'other.exe "%1"'
  check "$arch: no Orvane.PatchFile after the uninstall" \
    exits_with 1 W reg query 'HKCR\Orvane.PatchFile'
  W reg delete 'HKLM\Software\Classes\.kd2' /f >/dev/null
  W reg delete 'HKLM\Software\Classes\Other.Patch' /f >/dev/null
  idle
}

# --- Folders the setup may not write to, files the uninstaller may not delete ------

# A user's folder with a read-me and a sample of the user's own, under the
# names the setup's have.
user_folder() {  # UNIX_DIR
  rm -rf "$1"
  mkdir -p "$1/samples"
  printf 'my notes\r\n' >"$1/README.txt"
  printf '// my host\r\n' >"$1/samples/host.cpp"
}

user_files_kept() {  # UNIX_DIR [OTHER...]: the user's two files as written, and no other files but OTHER
  [ "$(cat "$1/README.txt")" = "$(printf 'my notes\r')" ] || { echo "README.txt changed or gone"; return 1; }
  [ "$(cat "$1/samples/host.cpp")" = "$(printf '// my host\r')" ] || { echo "samples/host.cpp changed or gone"; return 1; }
  local dir=$1
  shift
  diff <(printf '%s\n' . ./README.txt ./samples ./samples/host.cpp "$@" | LC_ALL=C sort) \
    <(cd "$dir" && find . | LC_ALL=C sort)
}

no_install() {  # nothing installed: no uninstall entry, no control
  exits_with 1 W reg query "$uninstall_key" /reg:32 &&
    exits_with 1 W reg query "HKLM\\Software\\Classes\\CLSID\\$clsid" /reg:32
}

# The setup refuses, with exit code 2 when silent, a folder that holds files
# it did not install, and on 64-bit Windows the 64-bit folder and folders in
# it for the 32-bit files (the files of both have the same names). The
# command line goes through cmd so that a folder with blanks reaches /D=
# unquoted, as NSIS reads it.
test_refused_folders() {
  local user='C:\UserFiles'
  local uuser
  uuser=$(unix_path "$user")
  user_folder "$uuser"
  check "$arch: a silent install into a folder holding a user's files is refused with exit code 2" \
    exits_with 2 run_setup /S "/D=$user"
  idle
  check "$arch: the refused install left the user's files as they were" user_files_kept "$uuser"
  check "$arch: the refused install installed nothing" no_install
  rm -rf "$uuser"
  [ "$arch" = win64 ] || return 0
  local d
  for d in "$pf64\\Orvane" "$pf64\\Orvane\\x86" "$(echo "$pf64\\Orvane" | tr 'a-z' 'A-Z')"; do
    check "$arch: a silent install of the 32-bit files into $d is refused with exit code 2" \
      exits_with 2 W cmd /c "Z:${setup//\//\\} /S /D=$d"
    idle
    check "$arch: the install refused for $d wrote nothing and installed nothing" no_install64
  done
}

no_install64() {  # nothing installed, and no 64-bit folder
  [ ! -e "$(unix_path "$pf64")/Orvane" ] || { echo "$pf64\\Orvane exists"; return 1; }
  no_install
}

# The uninstaller deletes the files the setup wrote as it wrote them: an
# installed read-me and sample the user changed stay, and so do the folders
# that hold them. A copy of the uninstaller in another folder is no install
# and removes nothing, there or anywhere.
test_uninstall_keeps() {
  local user='C:\UserFiles'
  local uuser u32
  uuser=$(unix_path "$user")
  u32=$(unix_path "$dir32")
  check "$arch: silent install" run_setup /S
  idle
  user_folder "$uuser"
  cp "$u32/uninstall.exe" "$uuser/uninstall.exe"
  check "$arch: a copy of the uninstaller run from a user's folder refuses with exit code 2" \
    exits_with 2 W "$user\\uninstall.exe" /S "_?=$user"
  check "$arch: a copy of the uninstaller run from a user's folder as a person would" \
    W "$user\\uninstall.exe" /S
  idle
  check "$arch: the copied uninstaller left the user's folder as it was" user_files_kept "$uuser" ./uninstall.exe
  check "$arch: the copied uninstaller left the install as it was" \
    sh -c "test -s '$u32/ORVANE.OCX' -a -s '$u32/samples/host.cpp' &&
      $wine reg query '$uninstall_key' /reg:32 </dev/null >/dev/null 2>&1 &&
      $wine reg query 'HKLM\\Software\\Classes\\CLSID\\$clsid\\InprocServer32' /ve /reg:32 </dev/null >/dev/null 2>&1"
  rm -rf "$uuser"

  # The user writes over the installed read-me and a sample.
  user_folder "$uuser"
  cp "$uuser/README.txt" "$u32/README.txt"
  cp "$uuser/samples/host.cpp" "$u32/samples/host.cpp"
  rm -rf "$uuser"
  check "$arch: silent uninstall" W "$dir32\\uninstall.exe" /S
  idle
  check "$arch: the uninstall kept the user's README.txt and samples\\host.cpp and removed every other file" \
    user_files_kept "$u32"
  check "$arch: the uninstall removed the install" no_install
  rm -rf "$u32"
}

# --- The pages ---------------------------------------------------------------------

dialog() {  # text TITLE | click TITLE BUTTON
  W "Z:${work//\//\\}\\dialog.exe" "$@" | tr -d '\r'
}

# Waits until a window titled TITLE shows TEXT (a whole line, or with a
# third argument "part" a part of one); its texts are left in
# $dir/dialog.txt. Wait for a text of the page itself: the frame's buttons
# come before the page's controls.
wait_text() {  # TITLE TEXT [part]
  local tries=0 whole=-x
  [ "${3:-}" = part ] && whole=
  while [ $tries -lt 120 ]; do
    dialog text "$1" >"$dir/dialog.txt"
    grep -q $whole -F "$2" "$dir/dialog.txt" && return 0
    sleep 0.5
    tries=$((tries + 1))
  done
  echo "no \"$2\" in the window \"$1\"; it shows:"
  cat "$dir/dialog.txt"
  return 1
}

has_text() {  # TEXT: a line of the last texts read contains TEXT
  grep -qF "$1" "$dir/dialog.txt" || { echo "no \"$1\" in:"; cat "$dir/dialog.txt"; return 1; }
}

shot() {  # NAME: a screenshot of the display
  import -window root "$dir/pages/$1.png" 2>/dev/null
}

ended() {  # PID: waits for the program to end
  local tries=0
  while kill -0 "$1" 2>/dev/null && [ $tries -lt 600 ]; do sleep 0.1; tries=$((tries + 1)); done
  ! kill -0 "$1" 2>/dev/null
}

# The setup and the uninstaller as a person uses them: every page is shown,
# says what it should and leads to the next; a folder that cannot take the
# files is refused on the folder page; the install and the uninstall leave
# the prefix as the silent ones do.
test_pages() {
  local title="Orvane $version Setup" utitle="Orvane $version Uninstall"
  mkdir -p "$dir/pages"
  local pid

  # A refused folder, given with /D=: the folder page says why and stays.
  local refused='C:\UserFiles' says="holds files that Orvane did not install"
  [ "$arch" = win64 ] && refused="$pf64\\Orvane" says="cannot go into"
  [ "$arch" = win64 ] || user_folder "$(unix_path "$refused")"
  "$run" "$prefix" "$arch" cmd /c "Z:${setup//\//\\} /D=$refused" </dev/null >"$dir/pages.log" 2>&1 &
  pid=$!
  check "$arch: the setup shows its welcome page" wait_text "$title" "Welcome to the setup of Orvane $version"
  dialog click "$title" "Next >" >/dev/null
  check "$arch: the folder page shows the folder given" wait_text "$title" "$refused"
  dialog click "$title" "Install" >/dev/null
  check "$arch: Install on a folder that cannot take the files says \"$says\"" wait_text "$title" "$says" part
  check "$arch: the message names the folder" has_text "$refused"
  shot 0-refused
  dialog click "$title" "OK" >/dev/null
  check "$arch: after the message the folder page is shown again" wait_text "$title" "Destination Folder"
  dialog click "$title" "Cancel" >/dev/null
  wait_text "$title" "Yes" >/dev/null && dialog click "$title" "Yes" >/dev/null
  check "$arch: the setup ends when cancelled" ended $pid
  idle
  check "$arch: the cancelled setup installed nothing" no_install
  rm -rf "$(unix_path 'C:\UserFiles')"

  "$run" "$prefix" "$arch" "Z:${setup//\//\\}" </dev/null >"$dir/pages.log" 2>&1 &
  pid=$!
  check "$arch: the welcome page" wait_text "$title" "Welcome to the setup of Orvane $version"
  shot 1-welcome
  dialog click "$title" "Next >" >/dev/null
  check "$arch: the folder page with the 32-bit folder" wait_text "$title" "$dir32"
  if [ "$arch" = win64 ]; then
    check "$arch: the folder page says where the 64-bit control and viewer go" \
      has_text "The 64-bit control, viewer and map server go into $pf64\\Orvane"
  else
    check "$arch: the folder page says there are no 64-bit files on 32-bit Windows" \
      has_text "there are no 64-bit files to install"
  fi
  shot 2-folder
  dialog click "$title" "Install" >/dev/null
  check "$arch: the progress page completes" wait_text "$title" "Completed"
  shot 3-progress
  dialog click "$title" "Next >" >/dev/null
  check "$arch: the finish page offers \"Start Orvane Viewer\"" wait_text "$title" "Start Orvane Viewer"
  shot 4-finish
  dialog click "$title" "Finish" >/dev/null
  if timeout 120 xdotool search --sync --onlyvisible --classname orvane-viewer.exe >/dev/null 2>&1; then
    pass "$arch: Finish starts Orvane Viewer"
  else
    fail "$arch: Finish starts no Orvane Viewer"
  fi
  shot 5-viewer
  W taskkill /im orvane-viewer.exe >/dev/null 2>&1
  check "$arch: the setup ends with Finish" ended $pid
  idle
  check_kd2 "$arch (pages)"

  "$run" "$prefix" "$arch" "$dir32\\uninstall.exe" </dev/null >"$dir/pages.log" 2>&1 &
  check "$arch: the uninstaller's confirmation page" wait_text "$utitle" "Uninstalling from:"
  check "$arch: the confirmation names the 32-bit folder" has_text "uninstalled from $dir32"
  [ "$arch" = win64 ] && check "$arch: the confirmation names the 64-bit folder" has_text "and from $pf64\\Orvane "
  shot 6-uninstall
  dialog click "$utitle" "Uninstall" >/dev/null
  check "$arch: the uninstall completes" wait_text "$utitle" "Completed"
  shot 7-uninstalled
  dialog click "$utitle" "Close" >/dev/null
  idle
  check_removed "$arch" "after installing and uninstalling through the pages"
}

# The registry and the file tree of the prefix, in a form to compare. The
# restart performs what was left for the next boot (the uninstaller's copy of
# itself in the temporary folder is deleted then); the temporary folders
# themselves are scratch space and not compared, nor are the viewer's
# settings (%APPDATA%\Orvane), which are the user's and stay after an
# uninstall. A second argument
# "no-restart" leaves the restart out where nothing waits for one. Writes
# NAME.owned and NAME.other (see split_registry) and NAME.files.
snapshot() {
  if [ "${2:-}" != no-restart ]; then
    W wineboot -r
    idle
  fi
  W regedit /E "Z:${1//\//\\}.reg"
  idle
  iconv -f UTF-16 -t UTF-8 "$1.reg" | tr -d '\r' | split_registry "$1"
  rm -f "$1.reg"
  (cd "$WINEPREFIX/drive_c" && find . -path ./windows/temp -prune -o -path './users/*/Temp' -prune \
    -o -path './users/*/AppData/Roaming/Orvane' -prune -o -print |
    LC_ALL=C sort) >"$1.files"
}

# Keys of Wine's own that change for reasons of the machine's rather than the
# setup's, left out of every comparison (extended regular expressions, without
# regard to case, each with what is below it):
volatile_keys=(
  # The fonts Wine finds on the machine, registered again at every boot: a
  # font package installed meanwhile adds its fonts here.
  'HKEY_LOCAL_MACHINE\\Software\\(Wow6432Node\\)?Microsoft\\Windows( NT)?\\CurrentVersion\\Fonts'
  'HKEY_USERS\\S-1-5-21-[0-9-]+\\Software\\Wine\\Fonts'
  # The console's settings, which Wine's console host writes when it first
  # opens a console of its own, at a moment that depends on the machine's speed.
  'HKEY_USERS\\S-1-5-21-[0-9-]+\\Console'
  # The settings of Wine's debugger, written the first time it starts for a
  # program that crashed; now and then that is Wine's device driver host
  # (winedevice.exe) as the prefix shuts down. A program of ours that crashes
  # fails its own check.
  'HKEY_USERS\\S-1-5-21-[0-9-]+\\Software\\Wine\\WineDbg'
)
# The keys the setup writes and removes: the classes of the machine and of the
# user (ProgIDs, CLSID, TypeLib, file associations) and the uninstall entries.
owned_keys=(
  'HKEY_LOCAL_MACHINE\\Software\\(Wow6432Node\\)?Classes'
  'HKEY_USERS\\S-1-5-21-[0-9-]+(_Classes|\\Software\\Classes)'
  'HKEY_USERS\\S-1-5-21-[0-9-]+\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts'
  'HKEY_LOCAL_MACHINE\\Software\\(Wow6432Node\\)?Microsoft\\Windows\\CurrentVersion\\Uninstall'
)
# Where the setup must change nothing else. The rest of the machine's keys
# (System, Hardware) Wine rewrites at every boot: devices, driver dates.
guarded_keys=(
  'HKEY_LOCAL_MACHINE\\Software'
  'HKEY_USERS\\S-1-5-21-[0-9-]+'
)

# A regedit export on standard input, split into the keys the setup owns
# (NAME.owned) and the other guarded keys (NAME.other), without the volatile
# ones. Keys of an export start with a [key] line and end with a blank one.
split_registry() {
  local IFS='|'
  VOLATILE="${volatile_keys[*]}" OWNED="${owned_keys[*]}" GUARDED="${guarded_keys[*]}" \
    awk -v owned_file="$1.owned" -v other_file="$1.other" '
      function under(key, patterns) { return key ~ ("^\\[(" patterns ")(\\\\[^]]*)?\\]$") }
      BEGIN {
        RS = ""; ORS = "\n\n"
        volatile = tolower(ENVIRON["VOLATILE"]); owned = tolower(ENVIRON["OWNED"])
        guarded = tolower(ENVIRON["GUARDED"])
        printf "" >owned_file; printf "" >other_file
      }
      {
        split($0, lines, "\n"); key = tolower(lines[1])
        if (under(key, volatile)) next
        if (under(key, owned)) print >owned_file
        else if (under(key, guarded)) print >other_file
      }'
}

# The installed state; ROUND tells the checks of one install from another.
check_installed() {
  local arch=$1 round=$2
  local view bits path
  for view in 32 64; do
    [ "$arch" = win32 ] && [ $view = 64 ] && continue
    if [ $view = 64 ]; then path="$pf64\\Orvane\\ORVANE.OCX"; else path="$dir32\\ORVANE.OCX"; fi
    check "$arch ($round): the $view-bit control is registered in the $view-bit registry view" \
      check_prints "$path" W reg query "HKLM\\Software\\Classes\\CLSID\\$clsid\\InprocServer32" /ve /reg:$view ||
      explain_registration
    # With Wine's error messages: a program that fails to start says why.
    WINEDEBUG=fixme-all,err+all check "$arch ($round): $view-bit programs find ORVANE.OrvaneCtrl.1" \
      check_prints "$clsid" W "$(reg_exe $view)" query 'HKCR\ORVANE.OrvaneCtrl.1\CLSID' /ve ||
      explain_registration "$view"
  done
  W reg query "HKLM\Software\Classes\TypeLib\\$libid\1.0" /s | tr -d '\r' >"$dir/typelib.txt"
  check "$arch ($round): the type library is registered for the 32-bit control" \
    test "$(typelib_path 32)" = "$dir32\ORVANE.OCX"
  [ "$arch" = win64 ] && check "$arch ($round): the type library is registered for the 64-bit control" \
    test "$(typelib_path 64)" = "$pf64\Orvane\ORVANE.OCX"
  check "$arch ($round): the uninstall entry" \
    check_prints "Orvane $version" W reg query "$uninstall_key" /v DisplayName /reg:32
  local location
  location=$(W reg query "$uninstall_key" /v InstallLocation /reg:32 | tr -d '\r' |
    sed -n 's/^ *InstallLocation *REG_SZ *//p')
  check "$arch ($round): the uninstall entry's folder is $dir32" test "$location" = "$dir32"
  check "$arch ($round): the Start-menu folder" \
    test -f "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Orvane/Uninstall Orvane.lnk"
  local b target file kind name folder
  while read -r b target file kind name; do
    [ "$arch" = win32 ] && [ "$b" = 64 ] && continue
    if [ "$b" = 64 ]; then folder="$pf64\\Orvane"; else folder=$dir32; fi
    check "$arch ($round): $b-bit $file in $folder" test -s "$(unix_path "$folder")/$file"
    case $kind in
      program) check_shortcut "$arch ($round)" "$name" "$folder\\$file" ;;
      server)
        check "$arch ($round): the launcher of $file in $folder" test -s "$(unix_path "$folder")/orvane-web.cmd"
        check_shortcut "$arch ($round)" "$name" "$folder\\orvane-web.cmd" ;;
    esac
  done < <(release_files)
  check "$arch ($round): the samples and the read-me" \
    test -f "$(unix_path "$dir32")/samples/orvane-demo.vbs" -a -f "$(unix_path "$dir32")/README.txt"

  # The control in use: a script through each script host and the kit's host.
  check_output "$arch ($round): a script through the 32-bit cscript reads a height" "x86 42" \
    W "$sysdir32\\cscript.exe" //nologo "$script" "$wclient"
  if [ "$arch" = win64 ]; then
    check_output "$arch ($round): a script through the 64-bit cscript reads a height" "AMD64 42" \
      W cscript.exe //nologo "$script" "$wclient"
    check_output "$arch ($round): the 64-bit kit host reads a height through _DOrvane" \
      "height of cell (3, 5) of map 0: 42" W "Z:${work//\//\\}\\kit_host64.exe" "$wclient" 3 5
  else
    check "$arch ($round): the installed control is the 32-bit one" \
      sh -c "i686-w64-mingw32-objdump -f '$(unix_path "$dir32")/ORVANE.OCX' | grep -q 'file format pei-i386'"
    check "$arch ($round): no 64-bit folder in the uninstall entry" \
      sh -c "$wine reg query '$uninstall_key' /v InstallLocation64 </dev/null | tr -d '\\r' | grep -q 'InstallLocation64 *REG_SZ *\$'"
  fi
  check_output "$arch ($round): the 32-bit kit host reads a height through _DOrvane" \
    "height of cell (3, 5) of map 0: 42" W "Z:${work//\//\\}\\kit_host32.exe" "$wclient" 3 5
  check_kd2 "$arch ($round)"
  [ "$round" = 1 ] || return 0
  check_runs "$arch: kdpatch.exe" "Kelderan Patch 1" "$dir32\\kdpatch.exe" \
    "$wclient\\patch.kd2" "$wclient" "$wclient"
  check_opens_kd2 "$arch"
  while read -r b target file kind name; do
    [ "$kind" = server ] && [ "$arch" = win64 ] && check_web "$arch" "$name" "$pf64\\Orvane\\orvane-web.cmd"
  done < <(release_files)
  while read -r b target file kind name; do
    [ "$kind" = program ] || continue
    [ "$arch" = win32 ] && [ "$b" = 64 ] && continue
    if [ "$b" = 64 ]; then folder="$pf64\\Orvane"; else folder=$dir32; fi
    check_runs "$arch: $b-bit $file" "" "$folder\\$file"
  done < <(release_files)
}

# After a failed registration check, what tells a missing or misplaced key
# from a query that failed: the setup's exit code and how long ago the prefix
# was made and the setup ended; the ProgID as the programs of each view see
# it; under Wine the shared key both controls write (32-bit programs find it
# unless a key of the 32-bit view's own hides it) and that key of the 32-bit
# view; the control's CLSID key and file in each view; the end of the
# session's log; last, the ProgID asked for once more by the programs of VIEW
# (if given) when the prefix is idle.
explain_registration() {  # [VIEW]
  local now v
  now=$(date +%s)
  {
    echo "the prefix was made $((now - booted)) s ago; the last setup's exit code: $setup_rc" \
      "${setup_ended:+(it ended $((now - setup_ended)) s ago)}"
    for v in 32 64; do
      [ "$arch" = win32 ] && [ $v = 64 ] && continue
      echo "the ProgID as $v-bit programs see it:"
      W "$(reg_exe $v)" query 'HKCR\ORVANE.OrvaneCtrl.1' /s 2>&1
      echo "exit code $?"
    done
    if [ "$arch" = win64 ]; then
      echo "the shared ProgID key:"
      W reg query 'HKLM\Software\Classes\ORVANE.OrvaneCtrl.1' /s /reg:64 2>&1
      echo "exit code $?"
      echo "a ProgID key of the 32-bit view's own:"
      W reg query 'HKLM\Software\Wow6432Node\Classes\ORVANE.OrvaneCtrl.1' /s /reg:64 2>&1
      echo "exit code $?"
    fi
    for v in 32 64; do
      [ "$arch" = win32 ] && [ $v = 64 ] && continue
      echo "the control's CLSID key in the $v-bit view, and its file:"
      W reg query "HKLM\\Software\\Classes\\CLSID\\$clsid\\InprocServer32" /ve /reg:$v 2>&1
      echo "exit code $?"
    done
    echo "the end of the session's log:"
    tail -n 10 "$prefix-session/log" 2>&1
    if [ -n "${1:-}" ]; then
      idle
      echo "asked again by $1-bit programs, the prefix idle:"
      WINEDEBUG=fixme-all,err+all W "$(reg_exe "$1")" query 'HKCR\ORVANE.OrvaneCtrl.1\CLSID' /ve 2>&1
      echo "exit code $?"
    fi
  } | tr -d '\r' | sed 's/^/      | /'
}

typelib_path() {  # the file registered for the type library's BITS, from typelib.txt
  awk -v want="\\\\win$1\$" '/^HKEY/ { key = $0; next }
    key ~ want && /REG_SZ/ { sub(/.*REG_SZ +/, ""); print; exit }' "$dir/typelib.txt"
}

reg_exe() {  # the reg.exe of 32-bit or 64-bit programs
  if [ "$1" = 64 ]; then echo 'C:\windows\system32\reg.exe'; else echo "$sysdir32\\reg.exe"; fi
}

unix_path() {  # a C:\ path of the prefix
  local p=${1#C:}
  echo "$WINEPREFIX/drive_c${p//\\//}"
}

check_prints() {  # TEXT COMMAND...: COMMAND succeeds and prints TEXT (for check)
  local text=$1
  shift
  local got rc
  got=$("$@" 2>&1)
  rc=$?
  printf '%s\n' "$got"
  [ $rc -eq 0 ] || { echo "exit code $rc"; return 1; }
  printf '%s\n' "$got" | tr -d '\r' | grep -qiF -- "$text" || { echo "no \"$text\" in the output"; return 1; }
}

exits_with() {  # CODE COMMAND...: COMMAND ends with the exit code CODE
  local want=$1
  shift
  "$@"
  local rc=$?
  [ $rc -eq "$want" ] || { echo "exit code $rc, not $want"; return 1; }
}

check_output() {  # DESCRIPTION EXPECTED COMMAND...: COMMAND succeeds and prints EXPECTED
  local what=$1 expected=$2
  shift 2
  local got
  got=$("$@" 2>&1 | tr -d '\r')
  local rc=$?
  if [ $rc -eq 0 ] && printf '%s\n' "$got" | grep -qxF "$expected"; then pass "$what"
  else fail "$what"; printf '      expected "%s", got:\n%s\n' "$expected" "$(printf '%s\n' "$got" | sed 's/^/      /')"; fi
}

# A program runs: a window of it comes up on the display (found by TITLE, or
# by the class Wine gives the windows of a program, its file name), and it
# ends when asked to close.
check_runs() {  # DESCRIPTION TITLE EXE [ARGS...]; TITLE may be empty
  local what=$1 title=$2 exe=$3
  shift 3
  local name=${exe##*\\}
  "$run" "$prefix" "$arch" "$exe" "$@" </dev/null >"$dir/program.log" 2>&1 &
  local pid=$!
  local search=(--classname "$(echo "$name" | tr 'A-Z' 'a-z')")
  [ -n "$title" ] && search=(--name "$title")
  if timeout 120 xdotool search --sync --onlyvisible "${search[@]}" >/dev/null 2>&1; then
    pass "$what: shows its window"
  else
    fail "$what: shows no window"
  fi
  W taskkill /im "$name" >/dev/null 2>&1
  # It closes on WM_CLOSE; a generous wait for a slow machine.
  local tries=0
  while kill -0 $pid 2>/dev/null && [ $tries -lt 1200 ]; do sleep 0.1; tries=$((tries + 1)); done
  if kill -0 $pid 2>/dev/null; then
    fail "$what: does not close when asked"
    W taskkill /f /im "$name" >/dev/null 2>&1
  else
    pass "$what: closes when asked"
  fi
  wait $pid 2>/dev/null
}

# Nothing of the install is left: the registry and the file tree are as
# before it, but for the two component categories the control registered,
# which stay defined as shared categories do.
check_removed() {
  local arch=$1 when=$2
  local view
  for view in 32 64; do
    [ "$arch" = win32 ] && [ $view = 64 ] && continue
    check "$arch: no CLSID of the control in the $view-bit view $when" \
      exits_with 1 W reg query "HKLM\\Software\\Classes\\CLSID\\$clsid" /reg:$view
    check "$arch: $view-bit programs find no ORVANE.OrvaneCtrl.1 $when" \
      exits_with 1 W "$(reg_exe $view)" query 'HKCR\ORVANE.OrvaneCtrl.1'
    check "$arch: no type library in the $view-bit view $when" \
      exits_with 1 W reg query "HKLM\\Software\\Classes\\TypeLib\\$libid" /reg:$view
  done
  check "$arch: no uninstall entry $when" \
    exits_with 1 W reg query "$uninstall_key" /reg:32
  check "$arch: no .kd2 file type $when" exits_with 1 W reg query 'HKCR\.kd2'
  check "$arch: no Orvane.PatchFile $when" exits_with 1 W reg query 'HKCR\Orvane.PatchFile'
  snapshot "$dir/after"
  compare_snapshots "$arch" "$dir/before" "$dir/after" "as before the install $when"
}

# BEFORE AFTER WHAT: the setup's keys, the other guarded keys and the files of
# two snapshots are the same, but for the two component categories the control
# registers, which stay defined as shared categories do.
compare_snapshots() {
  local arch=$1 before=$2 after=$3 what=$4
  local f
  for f in "$before" "$after"; do
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         !/^\[HKEY_[A-Z_]*\\Software\\Classes\\(Wow6432Node\\)?Component Categories\\\{7DD9580[12]-9882-11CF-9FA9-00AA006C42C4\}\]/' \
      "$f.owned" >"$f.owned-compared"
  done
  check "$arch: the setup's keys are $what" diff "$before.owned-compared" "$after.owned-compared"
  check "$arch: nothing else under HKLM\\Software and the user's keys changed; $what" \
    diff "$before.other" "$after.other"
  check "$arch: the files are $what" diff "$before.files" "$after.files"
}

# --- Main ------------------------------------------------------------------------

for tool in makensis unzip Xvfb xdotool i686-w64-mingw32-objdump x86_64-w64-mingw32-objdump; do
  command -v "$tool" >/dev/null 2>&1 || { echo "dist_test: $tool is missing (make deps)"; exit 1; }
done
check_release_files
build_kit_hosts
build_dialog_helper
summary=$passed/$failed

# Both prefixes at once; each keeps its own count, added up below.
for arch in win64 win32; do
  (
    passed=0 failed=0
    test_prefix $arch
    echo "$passed $failed" >"$work/$arch.count"
  ) >"$work/$arch.log" 2>&1 &
done
wait
for arch in win64 win32; do
  cat "$work/$arch.log"
  read -r p f <"$work/$arch.count" 2>/dev/null || { p=0; f=1; echo "FAIL  $arch: the tests did not finish"; }
  passed=$((passed + p))
  failed=$((failed + f))
done
echo "dist: $passed passed, $failed failed"
# The prefixes (about 1 GB each) stay only when something failed in them.
[ "$failed" -eq 0 ] && rm -rf "$work/win64/prefix" "$work/win32/prefix"
[ "$failed" -eq 0 ]
