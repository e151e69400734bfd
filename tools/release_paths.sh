# Sourced by the release scripts (tools/make_deb.sh, tools/make_dist.sh), called as
#   SCRIPT BUILD OUTDIR
# Sets src (the source tree), build (the build folder), out (OUTDIR, created), the release's
# VIREON_VERSION and VIREON_RELEASE_DATE from the build's release.env, arch (Debian's name of
# this machine's architecture) and deb_name, the file name of the Debian package that
# make_deb.sh builds and make_dist.sh lists.
if [ "$#" -ne 2 ]; then
    echo "usage: $0 BUILD OUTDIR" >&2
    exit 2
fi
src=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
. "$build/release.env"
arch=$(dpkg --print-architecture)
deb_name="vireon_${VIREON_VERSION}_${arch}.deb"
