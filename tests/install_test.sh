#!/bin/bash
# The program as a Debian user gets it: `cmake --install` into a prefix, the man page
# rendered by man, the .deb built by CPack and its file list, and the packaged binary
# unpacked into a temporary root and run from a bin directory it may not write, with
# MARDUN_HOME, with XDG_DATA_HOME and with neither.
#   install_test.sh <build dir> <source dir>
set -u
build=$1
tmp=$(mktemp -d)
trap 'chmod -R u+w "$tmp"; rm -rf "$tmp"' EXIT
chmod 755 "$tmp"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# --- cmake --install
cmake --install "$build" --prefix "$tmp/prefix" >/dev/null || fail "cmake --install"
[ -x "$tmp/prefix/bin/mardun" ] || fail "bin/mardun not installed"
man_page=$tmp/prefix/share/man/man1/mardun.1.gz
[ -f "$man_page" ] || fail "share/man/man1/mardun.1.gz not installed"

# --- the man page renders, without warnings, with every section a user looks for
rendered=$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$man_page" 2>"$tmp/man.err")
[ -s "$tmp/man.err" ] && fail "man warns: $(cat "$tmp/man.err")"
for section in NAME SYNOPSIS DESCRIPTION KEYS FILES "CONFIGURATION KEYWORDS" "EXIT STATUS" \
  ENVIRONMENT EXAMPLES; do
  grep -q "^$section\$" <<<"$rendered" || fail "man page has no section $section"
done
for word in MARDUN_HOME XDG_DATA_HOME NO_COLOR WGETPATHOS2 1010 "Fenster zu klein"; do
  grep -q "$word" <<<"$rendered" || fail "man page does not mention $word"
done

# --- the .deb
(cd "$tmp" && cpack --config "$build/CPackConfig.cmake" -B "$tmp/pkg" >"$tmp/cpack.log" 2>&1) ||
  fail "cpack: $(cat "$tmp/cpack.log")"
deb=$(ls "$tmp"/pkg/*.deb 2>/dev/null | head -n 1)
if [ -z "$deb" ]; then
  fail "no .deb built"
  exit 1
fi
contents=$(dpkg-deb -c "$deb")
for path in ./usr/bin/mardun ./usr/share/man/man1/mardun.1.gz; do
  grep -q " $path\$" <<<"$contents" || fail "the .deb lacks $path"
done
grep -q "^-rwxr-xr-x.* ./usr/bin/mardun\$" <<<"$contents" || fail "usr/bin/mardun not executable"
depends=$(dpkg-deb -f "$deb" Depends)
grep -q "libncursesw6" <<<"$depends" || fail "Depends lacks libncursesw6: $depends"
[ "$(dpkg-deb -f "$deb" Package)" = mardun ] || fail "package name"

# --- the packaged binary in a temporary root. root may write anywhere, so the runs
# go as nobody, who may not write the bin directory.
dpkg-deb -x "$deb" "$tmp/root" || fail "dpkg-deb -x"
bin=$tmp/root/usr/bin/mardun
chmod 555 "$tmp/root/usr/bin"
mkdir -p "$tmp/user"
as_user() {
  if [ "$(id -u)" = 0 ]; then
    chown -R nobody "$tmp/user"
    setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$@"
  else
    "$@"
  fi
}
run() {  # run <expected exit code> <what> env...
  local expected=$1 what=$2
  shift 2
  local output code
  output=$(as_user env -i PATH=/usr/bin:/bin "$@" "$bin" /el1 </dev/null 2>&1)
  code=$?
  [ "$code" = "$expected" ] || fail "$what: exit $code, not $expected: $output"
}

version=$(as_user env -i HOME="$tmp/user/h0" "$bin" --version </dev/null)
[ "$version" = "Mardun v0.70 (19.01.2001)" ] || fail "--version printed '$version'"
[ -e "$tmp/user/h0" ] && fail "--version created the program directory"
help=$(as_user env -i HOME="$tmp/user/h0" "$bin" --help </dev/null)
grep -q "^Mardun Parameter:" <<<"$help" || fail "--help printed '$help'"

run 0 "MARDUN_HOME" HOME="$tmp/user/h1" MARDUN_HOME="$tmp/user/depots"
[ -f "$tmp/user/depots/Mardun.Cfg" ] || fail "MARDUN_HOME: no default Mardun.Cfg"
[ -f "$tmp/user/depots/d.Standard.Liste" ] || fail "MARDUN_HOME: the export is not there"
[ -e "$tmp/user/h1" ] && fail "MARDUN_HOME set, but the home directory was used"

run 0 "XDG_DATA_HOME" HOME="$tmp/user/h2" XDG_DATA_HOME="$tmp/user/xdg"
[ -f "$tmp/user/xdg/mardun/Mardun.Cfg" ] || fail "XDG_DATA_HOME: no mardun/Mardun.Cfg"
[ "$(stat -c %a "$tmp/user/xdg/mardun")" = 700 ] || fail "the program directory is not private"

run 0 "HOME only" HOME="$tmp/user/h3"
[ -f "$tmp/user/h3/.local/share/mardun/Mardun.Cfg" ] || fail "no ~/.local/share/mardun"

# A configuration the user has is never overwritten.
printf 'WAEHRUNG USD\n' >"$tmp/user/depots/Mardun.Cfg"
run 0 "MARDUN_HOME again" HOME="$tmp/user/h1" MARDUN_HOME="$tmp/user/depots"
[ "$(cat "$tmp/user/depots/Mardun.Cfg")" = "WAEHRUNG USD" ] || fail "Mardun.Cfg was rewritten"

[ "$(ls "$tmp/root/usr/bin")" = mardun ] || fail "files were written beside the binary"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "install, man page and package: all checks passed"
