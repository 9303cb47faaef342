#!/usr/bin/env bash
# Makes the Debian package from build/ and checks it as a desk meets it: lintian finds no error and
# no hardening tag, the desktop entry and metainfo are valid, nothing in it points into the source
# or build tree,
# its Depends are met by Debian's packages, and the programs unpacked from it alone make a
# database and a report.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh

rm -f build/tivelmar_*.deb
(cd build && cpack -G DEB)
deb=$(ls build/tivelmar_*.deb)
dpkg-deb --info "$deb"
# -I shows the informational tags too, among them the hardening ones: the programs are built with
# Debian's flags (cmake/DebianBuildFlags.cmake) and stripped of their compilers' notes, so any
# such tag is a fault of the build.
lintian_tags=$(lintian -I --fail-on error "$deb") || { echo "$lintian_tags"; exit 1; }
echo "$lintian_tags"
if grep -E 'hardening-|binary-has-unneeded-section' <<<"$lintian_tags"; then
    echo "lintian finds the package not hardened (tags above)" >&2
    exit 1
fi

work=$(mktemp -d /tmp/tivelmar-package.XXXXXX)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work/root"
desktop-file-validate "$work"/root/usr/share/applications/*.desktop
appstreamcli validate --no-net "$work"/root/usr/share/metainfo/*.metainfo.xml
if grep -rlF "$PWD" "$work/root"; then
    echo "the package points into the source or build tree (files above)" >&2
    exit 1
fi
apt-get install --simulate -qq "./$deb" >/dev/null

bin="$work/root/usr/bin"
"$bin/tivelmar" --version
"$bin/tivelmar-db" --version
# Every command and option the tool lists has an entry of its own in its man page.
entries=$(gzip -dc "$work/root/usr/share/man/man1/tivelmar-db.1.gz" | sed 's/\\-/-/g' |
    awk 'previous == ".TP" { print } { previous = $0 }')
for word in $("$bin/tivelmar-db" --help | sed -n 's/^  \([-a-z]*\).*/\1/p' | sort -u); do
    if ! grep -qE -- "^\.B[IR]? \"?$word( |\"|\$)" <<<"$entries"; then
        echo "tivelmar-db(1) does not tell of $word" >&2
        exit 1
    fi
done
# A control character in a man page is an escape gone astray (a "\f" typed as a form feed).
for page in "$work"/root/usr/share/man/man1/*.gz; do
    if gzip -dc "$page" | LC_ALL=C grep -qP '[\x00-\x08\x0b-\x1f\x7f]'; then
        echo "$(basename "$page") holds a control character" >&2
        exit 1
    fi
done
# The installed tool on a fresh root, with no settings of the machine's user steering it.
mkdir "$work/run"
(
    cd "$work/run"
    export TIVELMAR_ROOT="$work/data" XDG_CONFIG_HOME="$work/config"
    unset TIVELMAR_DATABASE QT_QPA_PLATFORM
    "$bin/tivelmar-db" init
    "$bin/tivelmar-db" report reportalunos out.pdf
)
# Every report of the default project, as the tool lists them, is told of in its man page.
reports=$(cd "$work/run" && TIVELMAR_ROOT="$work/data" XDG_CONFIG_HOME="$work/config" \
    "$bin/tivelmar-db" report "?" none.pdf 2>&1 | sed -n 's/.*the report project holds: //p' || true)
manual=$(gzip -dc "$work/root/usr/share/man/man1/tivelmar-db.1.gz")
for name in $(sed 's/ ([^)]*)//g; s/[,.]/ /g' <<<"$reports"); do
    if ! grep -qw -- "$name" <<<"$manual"; then
        echo "tivelmar-db(1) does not tell of the report $name" >&2
        exit 1
    fi
done
[ -n "$reports" ] || { echo "the installed tool lists no report" >&2; exit 1; }
if [ "$(head -c 5 "$work/run/out.pdf")" != "%PDF-" ]; then
    echo "the installed tool wrote no PDF" >&2
    exit 1
fi
echo "Package $deb: lintian finds no error and no hardening tag; the installed tool made a database and a report."
