#!/usr/bin/env bash
# packaging/release-history.sh on small git histories made here: which version each commit lands
# under, what a merge lists, the dates, the line length, gzip's -9n, the AppStream releases, and a
# source tree without history. Every problem is listed; the exit code is 1 if there was any.
#
#   release_history.sh SOURCE_DIR
set -u

src=$1
script=$src/packaging/release-history.sh
maintainer='Jo Packer <jo@example.invalid>'

for tool in git dpkg-parsechangelog gzip xmllint; do
    if ! command -v "$tool" >/dev/null; then
        echo "FAIL: $tool is missing (tools/install-deps.sh installs it)" >&2
        exit 1
    fi
done

problems=0
fail() {
    echo "FAIL: $*" >&2
    problems=$((problems + 1))
}

tmp=$(mktemp -d "${TMPDIR:-/tmp}/kennwerk-release-history.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
printf '<component>\n  <id>x</id>\n  <!-- releases -->\n</component>\n' >"$tmp/template.xml"

export GIT_AUTHOR_NAME=Dev GIT_AUTHOR_EMAIL=dev@example.invalid GIT_COMMITTER_NAME=Dev GIT_COMMITTER_EMAIL=dev@example.invalid
export GIT_CONFIG_GLOBAL=/dev/null GIT_CONFIG_NOSYSTEM=1
day=0
# commit REPO SUBJECT [VERSION]: a commit one day after the one before, with VERSION in CMakeLists.txt.
commit() {
    local repo=$1 subject=$2 version=${3:-}
    day=$((day + 1))
    if [ -n "$version" ]; then
        printf 'cmake_minimum_required(VERSION 3.25)\nproject(Kennwerk VERSION %s LANGUAGES CXX)\n' "$version" >"$repo/CMakeLists.txt"
    fi
    echo "$subject" >"$repo/change-$day" # a file of its own, so that merges never conflict
    git -C "$repo" add -A
    GIT_AUTHOR_DATE="2026-03-$(printf %02d "$day")T12:00:00Z" GIT_COMMITTER_DATE="2026-03-$(printf %02d "$day")T12:00:00Z" \
        git -C "$repo" commit -q -m "$subject"
}
# history REPO VERSION: runs the script; the change log lands in REPO.changelog, the metainfo in REPO.xml.
history() {
    bash "$script" "$1" "$2" "$maintainer" "$tmp/template.xml" "$1.changelog.gz" "$1.xml" 2>"$1.err" \
        || fail "release-history.sh failed on $(basename "$1"): $(cat "$1.err")"
    gzip -dc "$1.changelog.gz" >"$1.changelog" 2>/dev/null || fail "$(basename "$1"): the change log is no gzip file"
}
# The entries as "version: item | item ..." lines, sub-items marked with "-".
entries() {
    awk '/^kennwerk \(/ { if (line) print line; line = substr($2, 2, length($2) - 2) ":" }
         /^  \* / { line = line " |" substr($0, 5) } /^    - / { line = line " -" substr($0, 7) }
         /^    [^-]/ || /^      / { sub(/^ +/, ""); line = line " " $0 }
         END { print line }' "$1"
}
expect_entries() {
    local what=$1 file=$2 expected=$3
    [ "$(entries "$file")" = "$expected" ] || fail "$what: the entries are
$(entries "$file")
expected
$expected"
}

# --- a version bump on the main line, a merge, a bump merged from a side branch ---------------------
repo=$tmp/project
git init -q -b main "$repo"
commit "$repo" "First steps" 1.0
commit "$repo" "Second step"
commit "$repo" "Bump to 1.1" 1.1
git -C "$repo" checkout -q -b feature
commit "$repo" "Feature part one"
commit "$repo" "Feature part two"
git -C "$repo" checkout -q main
commit "$repo" "Meanwhile on main"
day=$((day + 1))
GIT_COMMITTER_DATE="2026-03-$(printf %02d "$day")T12:00:00Z" git -C "$repo" merge -q --no-ff -m "Merge: the feature" feature
git -C "$repo" checkout -q -b release
commit "$repo" "Version 2.0 on its branch" 2.0
git -C "$repo" checkout -q main
commit "$repo" "A last fix for 1.1, with a subject long enough that it has to wrap onto a second line and then a third one of the entry"
day=$((day + 1))
GIT_COMMITTER_DATE="2026-03-$(printf %02d "$day")T12:00:00Z" git -C "$repo" merge -q --no-ff -m "Merge branch 'release'" release
commit "$repo" "After the release"
history "$repo" 2.0

expect_entries "bumps and merges" "$repo.changelog" \
"2.0: |After the release |Merge branch 'release' -Version 2.0 on its branch
1.1: |A last fix for 1.1, with a subject long enough that it has to wrap onto a second line and then a third one of the entry |The feature -Feature part two -Feature part one |Meanwhile on main |Bump to 1.1
1.0: |Second step |First steps"
# Each field of each entry: dpkg-parsechangelog --all alone merges them into one.
each() {
    dpkg-parsechangelog -l "$repo.changelog" --all --format rfc822 2>"$tmp/parse.err" | sed -n "s/^$1: //p"
}
if ! versions=$(each Version | tr '\n' ' '); then
    fail "dpkg-parsechangelog cannot read the change log: $(cat "$tmp/parse.err")"
elif [ "$versions" != "2.0 1.1 1.0 " ]; then
    fail "dpkg-parsechangelog reads the versions '$versions', expected '2.0 1.1 1.0 '"
fi
[ ! -s "$tmp/parse.err" ] || fail "dpkg-parsechangelog warns: $(cat "$tmp/parse.err")"
# Each entry is dated by its newest commit and signed by the maintainer.
dates=$(each Date | tr '\n' '/')
[ "$dates" = "Wed, 11 Mar 2026 12:00:00 +0000/Mon, 09 Mar 2026 12:00:00 +0000/Mon, 02 Mar 2026 12:00:00 +0000/" ] \
    || fail "the entries are dated '$dates'"
[ "$(dpkg-parsechangelog -l "$repo.changelog" -S Maintainer)" = "$maintainer" ] || fail "the newest entry is not signed by the maintainer"
head -1 "$repo.changelog" | grep -qx 'kennwerk (2.0) unstable; urgency=medium' || fail "the first line is '$(head -1 "$repo.changelog")'"
long=$(grep -v '^ -- ' "$repo.changelog" | awk 'length > 80')
[ -z "$long" ] || fail "lines longer than 80 columns: $long"

# gzip -9n: no file name or time in the header (bytes 3 and 4 to 7), maximum compression (byte 8).
header=$(od -An -tx1 -N10 "$repo.changelog.gz" | tr -d ' \n')
[[ $header == 1f8b08000000000002* ]] || fail "the change log is not compressed as gzip -9n does: header $header"

releases=$(xmllint --xpath '//release/@version | //release/@date' "$repo.xml" 2>&1 | tr -s ' \n' ' ')
[ "$releases" = ' version="2.0" date="2026-03-11" version="1.1" date="2026-03-09" version="1.0" date="2026-03-02" ' ] \
    || fail "the metainfo's releases are '$releases'"
grep -q 'releases -->' "$repo.xml" && fail "the metainfo still has the marker line"

# Run again on the same history: the files are left as they were.
touch -d '2000-01-01' "$repo.changelog.gz" "$repo.xml"
history "$repo" 2.0
[ "$(stat -c %Y "$repo.changelog.gz" "$repo.xml" | sort -u)" = "$(date -d '2000-01-01' +%s)" ] \
    || fail "an unchanged history wrote the files again"

# The version being built names the newest entry, also before its bump is committed.
history "$repo" 2.1
head -1 "$repo.changelog" | grep -qx 'kennwerk (2.1) unstable; urgency=medium' || fail "a build of 2.1 lists its newest entry as '$(head -1 "$repo.changelog")'"

# --- a source tree without history -------------------------------------------------------------------
plain=$tmp/plain
mkdir "$plain"
cp "$repo/CMakeLists.txt" "$plain/"
SOURCE_DATE_EPOCH=1773835200 history "$plain" 2.0
expect_entries "without history" "$plain.changelog" "2.0: |Version 2.0, built from sources without their history."
[ "$(dpkg-parsechangelog -l "$plain.changelog" -S Date 2>/dev/null)" = "Wed, 18 Mar 2026 12:00:00 +0000" ] \
    || fail "without history the entry is not dated SOURCE_DATE_EPOCH"
# Nor does a source tree inside another project's repository take that project's history.
mkdir "$repo/vendor"
cp "$repo/CMakeLists.txt" "$repo/vendor/"
SOURCE_DATE_EPOCH=1773835200 history "$repo/vendor" 2.0
expect_entries "inside another repository" "$repo/vendor.changelog" "2.0: |Version 2.0, built from sources without their history."

if [ "$problems" -gt 0 ]; then
    echo "$problems problem(s) with the release history" >&2
    exit 1
fi
echo "release history: entries, dates, compression and releases as expected"
