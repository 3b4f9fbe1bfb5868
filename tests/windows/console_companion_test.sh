#!/usr/bin/env bash
# zarvik.com, the console companion, as cmd runs it: cmd waits for it, its
# `zarvik:` lines come before cmd goes on, and ERRORLEVEL is its exit status;
# names beyond ASCII show on the console as written.
# `zarvik` typed in a folder holding both programs runs the companion. Its
# program file is a console program, zarvik.exe a window program.
#
#   console_companion_test.sh ZARVIK_COM ZARVIK_EXE OBJDUMP
#
# WINEPREFIX names the (already made) wine prefix to run in.
set -euo pipefail
zarvik_com=$1 zarvik_exe=$2 objdump=$3
export WINEDEBUG=-all

source "$(dirname "$0")/../support/end_to_end.sh" console

subsystem_of() { "$objdump" -p "$1" | sed -n 's/^Subsystem[[:space:]]*[0-9a-f]*[[:space:]]*//p'; }
[ "$(subsystem_of "$zarvik_com")" = "(Windows CUI)" ] || fail "zarvik.com is not a console program: $(subsystem_of "$zarvik_com")"
[ "$(subsystem_of "$zarvik_exe")" = "(Windows GUI)" ] || fail "zarvik.exe is not a window program: $(subsystem_of "$zarvik_exe")"

# Both programs in one folder, as installed; the outputs land there.
cp "$zarvik_com" "$work/zarvik.com"
cp "$zarvik_exe" "$work/zarvik.exe"
head -c 3000 /dev/urandom >"$work/b.mpg"
head -c 5000 /dev/urandom >"$work/A.mpg"
mkdir "$work/folder"

# Each line a batch file runs, in order: cmd writes its own lines only after
# the program has ended, since it waits for a console program.
printf '%s\r\n' '@echo off' \
    'zarvik b.mpg missing.mpg' \
    'echo after the failed join: errorlevel %errorlevel%' \
    'zarvik b.mpg A.mpg' \
    'echo after the join: errorlevel %errorlevel%' >"$work/joins.bat"
(cd "$work" && wine cmd /c joins.bat >"$work/joins.out" 2>&1) || true
tr -d '\r' <"$work/joins.out" >"$work/joins.txt"
# The output's own path, which a successful join may print, is left aside.
# The outputs' paths, and where the first output went when the second join
# came in the same minute, are not what this looks at.
mapfile -t lines < <(grep -v -e 'mpg-[0-9]*\.mpg$' -e '^zarvik: the earlier mpg-[0-9]*\.mpg ' "$work/joins.txt" || true)
# (The words are wine's for the system's error.)
if ! [[ ${#lines[@]} -eq 3 && ${lines[0]} == "zarvik: missing.mpg: File not found" &&
    ${lines[1]} == "after the failed join: errorlevel 1" && ${lines[2]} == "after the join: errorlevel 0" ]]; then
    fail "the batch file's lines are not the program's and then cmd's, in order:"
    sed 's/^/    /' "$work/joins.txt"
fi
outputs=("$work"/mpg-*.mpg)
if [ ! -f "${outputs[0]}" ]; then
    fail "no output beside the program"
elif ! cat "$work/A.mpg" "$work/b.mpg" | cmp -s - "${outputs[-1]}"; then
    fail "the output is not A.mpg then b.mpg"
fi

# cmd /c ends with the program's exit status: 1 when an input is a folder.
status=0
(cd "$work" && wine cmd /c zarvik folder b.mpg >"$work/folder.out" 2>&1) || status=$?
[ "$status" -eq 1 ] || fail "cmd /c zarvik with a folder among the inputs ended with $status, not 1"
folder_said=$(tr -d '\r' <"$work/folder.out" | grep -v -e 'mpg-[0-9]*\.mpg$' -e '^zarvik: the earlier mpg-[0-9]*\.mpg ' || true)
[ "$folder_said" = "zarvik: folder: Is a folder" ] || { fail "the folder was not named:"; sed 's/^/    /' "$work/folder.out"; }

# Names beyond ASCII on a console, seen on the terminal that wine's console
# draws on (through `script`, a terminal of its own): as written, whatever the
# console's code page, from zarvik.com and from zarvik.exe (which writes on
# the console of the cmd that started it). The escapes that draw are taken out,
# but for a move to the right, which stands for the blanks it skips.
name='dossier é ω.mpg'
for program in zarvik.com "start /wait /b zarvik.exe"; do
    (cd "$work" && LC_ALL=C.UTF-8 script -qec "wine cmd /c $program '$name'" /dev/null </dev/null) |
        perl -pe 's/\e\[(\d*)C/" " x ($1 || 1)/ge; s/\e\[[0-9;?]*[a-zA-Z]//g' | tr -d '\r' >"$work/console.out" || true
    grep -qxF "zarvik: $name: File not found" "$work/console.out" ||
        { fail "$program did not show the name on the console as written:"; sed 's/^/    /' "$work/console.out"; }
done

finish
