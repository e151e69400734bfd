#!/bin/sh
# Builds the release archive of the program built in BUILD, into OUTDIR, and the SHA256SUMS
# that lists it and the Debian package already there (make deb):
#   tools/make_dist.sh BUILD OUTDIR
# The archive Vireon-<version>-linux-<cpu>.tar.gz holds one folder, Vireon/, with the program
# (stripped), its docs and the licence: a portable copy (no installed.txt marker), whose
# settings live beside the program, so unpacking a newer one over it keeps them.
# Prints the archive's path.
set -eu
. "$(dirname "$0")/release_paths.sh"

if [ ! -f "$out/$deb_name" ]; then
    echo "$0: $out/$deb_name is missing (make deb builds it)" >&2
    exit 1
fi
archive="Vireon-${VIREON_VERSION}-linux-$(uname -m).tar.gz"
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT INT TERM
folder="$stage/Vireon"
mkdir -p "$folder/docs"
strip -o "$folder/vireon" "$build/vireon"
cp -R "$src/docs/." "$folder/docs/"
cp "$src/LICENSE" "$folder/"
chmod -R u=rwX,go=rX "$folder"

# Same sources, same archive: fixed order, owners and times.
tar --sort=name --owner=0 --group=0 --numeric-owner \
    --mtime="$VIREON_RELEASE_DATE 12:00 UTC" -C "$stage" -cf - Vireon \
    | gzip -9n > "$out/$archive"
(cd "$out" && sha256sum "$archive" "$deb_name" > SHA256SUMS)
echo "$out/$archive"
