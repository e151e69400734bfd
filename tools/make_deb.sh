#!/bin/sh
# Builds the Debian package of the program built in BUILD, into OUTDIR:
#   tools/make_deb.sh BUILD OUTDIR
# The files are those of `make install` under /usr (the program stripped), plus Debian's
# copyright and changelog. Depends comes from the program's shared libraries (dpkg-shlibdeps)
# and names the packages the program needs at run time; Recommends the optional ones.
# Prints the package's path.
set -eu
. "$(dirname "$0")/release_paths.sh"

deb="$out/$deb_name"
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT INT TERM
root="$stage/debian/vireon"

DESTDIR="$root" cmake --install "$build" --prefix /usr --strip >/dev/null
doc="$root/usr/share/doc/vireon"
mkdir -p "$doc" "$root/DEBIAN"
cp "$src/resources/debian/copyright" "$doc/copyright"
# The changelog's date is the release's, so that the same sources give the same package.
release_time=$(LC_ALL=C TZ=UTC date -R -d "$VIREON_RELEASE_DATE 12:00")
printf 'vireon (%s) unstable; urgency=medium\n\n  * Release %s.\n\n -- %s  %s\n' \
    "$VIREON_VERSION" "$VIREON_VERSION" "Kestrelworks <vireon@kestrelworks.invalid>" \
    "$release_time" | gzip -9n > "$doc/changelog.gz"
gzip -9n "$root/usr/share/man/man1/vireon.1"
find "$root" -type d -exec chmod 0755 {} +
find "$root/usr/share" -type f -exec chmod 0644 {} +

# dpkg-shlibdeps reads the package list of a source tree: a minimal one is enough. Debian 12's
# dpkg-shlibdeps always warns "binaries to analyze should already be installed in their
# package's directory" (a variable it tests is empty there): that line is dropped, others shown.
printf 'Source: vireon\n\nPackage: vireon\nArchitecture: any\n' > "$stage/debian/control"
shlibs=$( { (cd "$stage" && dpkg-shlibdeps -O -e debian/vireon/usr/bin/vireon) 2>&1 1>&3 \
            | grep -v "should already be installed in their package" >&2; } 3>&1 \
         | sed -n 's/^shlibs:Depends=//p')
if [ -z "$shlibs" ]; then
    echo "$0: dpkg-shlibdeps found no shared libraries" >&2
    exit 1
fi
size=$(du -sk --exclude=DEBIAN "$root" | cut -f1)
sed -e "s|@VERSION@|$VIREON_VERSION|" -e "s|@ARCH@|$arch|" -e "s|@SIZE@|$size|" \
    -e "s|@DEPENDS@|$shlibs|" "$src/resources/debian/control.in" > "$root/DEBIAN/control"
(cd "$root" && find usr -type f | LC_ALL=C sort | xargs md5sum) > "$root/DEBIAN/md5sums"
chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"

SOURCE_DATE_EPOCH=$(date -d "$VIREON_RELEASE_DATE 12:00 UTC" +%s) \
    dpkg-deb --build --root-owner-group "$root" "$deb" >/dev/null
echo "$deb"
