#!/usr/bin/env bash
# The Debian package as a user gets it: made by cpack from a build folder,
# held to lintian, installed with apt-get, its programs, module and man page
# used from the system's own paths, and removed again without a trace.
# Usage: deb_package.sh BUILD_DIR SCRATCH_DIR VERSION
# Exit 77 (skipped) without root or passwordless sudo.
set -euo pipefail
build=$1
scratch=$2
version=$3

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif sudo -n true 2>/dev/null; then
  sudo=(sudo -n)
else
  echo "skipped: installing a package needs root or passwordless sudo"
  exit 77
fi
# Waits for another apt or dpkg run instead of failing on its lock.
apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600)
python_dir=/usr/lib/python3/dist-packages/ringjump

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

rm -rf "$scratch"
mkdir -p "$scratch"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; fail "cpack -G DEB"; }
shopt -s nullglob
debs=("$scratch"/ringjump_*.deb)
[ ${#debs[@]} -eq 1 ] || fail "cpack made ${#debs[@]} packages named ringjump_*.deb, not one"
deb=${debs[0]}
echo "package: $deb ($(stat -c %s "$deb") bytes)"
dpkg-deb -f "$deb" Depends

# Errors fail; warnings are shown.
lintian "$deb" 2>&1 | tee "$scratch/lintian.log" || true
if grep -q '^E:' "$scratch/lintian.log"; then
  fail "lintian reports errors"
fi

# What apt newly pulls in besides the package goes again with it (not what
# it would only upgrade).
pulled=""
for name in $("${apt[@]}" install -s "$deb" | awk '$1 == "Inst" && $2 != "ringjump" { print $2 }'); do
  if ! dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q "install ok installed"; then
    pulled="$pulled $name"
  fi
done
was_installed=no
if dpkg-query -W -f='${Status}' ringjump 2>/dev/null | grep -q "install ok installed"; then
  was_installed=yes
  echo "note: ringjump was installed before; this build replaces it and is removed at the end"
fi
cleanup() {
  "${apt[@]}" remove -y ringjump >"$scratch/remove.log" 2>&1 || cat "$scratch/remove.log"
  if [ -n "$pulled" ]; then
    # shellcheck disable=SC2086
    "${apt[@]}" remove -y $pulled >>"$scratch/remove.log" 2>&1 || cat "$scratch/remove.log"
  fi
}
trap cleanup EXIT

# --reinstall: an installed package of the same version would otherwise be kept.
(cd "$scratch" && "${apt[@]}" install -y --reinstall "./$(basename "$deb")") >"$scratch/install.log" 2>&1 ||
  { cat "$scratch/install.log"; fail "apt-get install"; }

# From /, with nothing of the build folder or the user's environment to
# help: the system's interpreter and man, the package's paths.
cd /
unset PYTHONPATH PYTHONHOME MANPATH
out=$(/usr/bin/ringjump-cli --version) || fail "ringjump-cli --version"
case $out in
  "ringjump-cli $version "*) ;;
  *) fail "ringjump-cli --version printed: $out" ;;
esac
file=$(/usr/bin/python3 -c "import ringjump; assert ringjump.__version__ == '$version'; print(ringjump.__file__)") ||
  fail "python3 -c 'import ringjump'"
[ "$file" = "$python_dir/__init__.py" ] || fail "import ringjump found $file, not the package's $python_dir"
page=$(man -w ringjump-cli) || fail "man -w ringjump-cli"
[ "$page" = /usr/share/man/man1/ringjump-cli.1.gz ] || fail "man -w ringjump-cli found $page"
for path in /usr/bin/ringjump /usr/share/man/man1/ringjump.1.gz /usr/share/doc/ringjump/html/index.html \
  /usr/share/doc/ringjump/copyright /usr/share/applications/io.github.ringjump.ringjump.desktop \
  /usr/share/metainfo/io.github.ringjump.ringjump.metainfo.xml \
  /usr/share/icons/hicolor/scalable/apps/io.github.ringjump.ringjump.svg; do
  [ -e "$path" ] || fail "not installed: $path"
done
# The guide's scripts that are links must lead somewhere.
for link in /usr/share/doc/ringjump/html/_static/*.js; do
  [ -e "$link" ] || fail "dangling link: $link"
done

trap - EXIT
cleanup
if dpkg-query -W -f='${Status}' ringjump 2>/dev/null | grep -q "install ok installed"; then
  fail "ringjump is still installed after apt-get remove"
fi
# The import above compiled the module; nothing of it may stay.
for path in /usr/bin/ringjump-cli "$python_dir" /usr/share/doc/ringjump; do
  [ ! -e "$path" ] || fail "left after removal: $path"
done
[ $was_installed = no ] || echo "note: ringjump, installed before the test, is now removed"
echo "the package builds, passes lintian, installs, runs and removes"
