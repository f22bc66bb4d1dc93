#!/usr/bin/env bash
# OstrelUnReg.exe carries nothing of the address book: no list, data file,
# import, export, main window or handler of the main program.
#   check_unreg_link.sh BUILD_DIR
# Two views of the real link, both from the build itself rather than from
# names written here: the libraries on the link line of OstrelUnReg.exe (in
# build.ninja) are the remover's, the Win32 message box's and the system
# layer's alone; and no function or data of the project that only the other
# libraries define is in the executable's symbols.
set -euo pipefail
BUILD=$(cd "$1" && pwd)
NM=${NM:-x86_64-w64-mingw32-nm}
EXE=$BUILD/bin/OstrelUnReg.exe
ALLOWED=(libostrel_unreg.a libostrel_win32_common.a libostrel_system.a)

fail() { echo "OstrelUnReg.exe: $*" >&2; exit 1; }
test -f "$EXE" || fail "not built in $BUILD"

line=$(awk '/^build bin\/OstrelUnReg\.exe:/ {found = 1} found && /^  LINK_LIBRARIES = / {print; exit}' \
  "$BUILD/build.ninja")
[ -n "$line" ] || fail "no link line in $BUILD/build.ninja"
linked=$(grep -o '[^ ]*libostrel_[A-Za-z0-9_]*\.a' <<<"$line" || true)
[ -n "$linked" ] || fail "the link line names none of the project's libraries: $line"
for lib in $linked; do
  case " ${ALLOWED[*]} " in
    *" $(basename "$lib") "*) ;;
    *) fail "links $lib, code of the address book" ;;
  esac
done

# The project's symbols (demangled, in namespace ostrel) that a library or
# object defines.
project_symbols() {
  "$NM" -C --defined-only "$@" 2>/dev/null | sed -n 's/^[0-9a-f]* [A-Za-z] \(.*ostrel::.*\)$/\1/p' | sort -u
}
own=() others=()
for lib in $(find "$BUILD/src" -name 'libostrel_*.a' | sort); do
  case " ${ALLOWED[*]} " in *" $(basename "$lib") "*) own+=("$lib") ;; *) others+=("$lib") ;; esac
done
[ ${#others[@]} -gt 0 ] || fail "found none of the address book's libraries under $BUILD/src"
own+=($(find "$BUILD/src/gui/win32/CMakeFiles/OstrelUnReg.dir" -name '*.obj'))
# Inline code that both sides compile (a shared header's) counts as the remover's.
only_others=$(comm -23 <(project_symbols "${others[@]}") <(project_symbols "${own[@]}"))
in_exe=$(project_symbols "$EXE")
[ -n "$in_exe" ] || fail "has no symbols of the project: stripped, so the check cannot see its code"
leaked=$(comm -12 <(echo "$only_others") <(echo "$in_exe"))
[ -z "$leaked" ] || fail "holds code of the address book's libraries: $(head -5 <<<"$leaked" | tr '\n' ';')"
echo "OstrelUnReg.exe links only $(for l in $linked; do basename "$l"; done | tr '\n' ' ')and holds none of the" \
  "$(wc -l <<<"$only_others") symbols of $(for l in "${others[@]}"; do basename "$l"; done | tr '\n' ' ')"
