#!/usr/bin/env bash
# Writes the package's change log (Debian's form, gzip -9n) and the AppStream metainfo with its
# releases, both from the project's git history by version: every commit on the main line, newest
# first, under the version that CMakeLists.txt gave at that commit; a merge lists the commits it brought
# in below it. The newest version is the one being built. A file whose content is unchanged is left
# alone, so that the build can run this every time without installing anew.
#
#   release-history.sh SOURCE_DIR VERSION MAINTAINER METAINFO_TEMPLATE CHANGELOG_GZ METAINFO
#
# The template's line "<!-- releases -->" becomes the <releases> element. Without history (a source
# tree without git), VERSION alone is listed, dated SOURCE_DATE_EPOCH or else CMakeLists.txt's time.
set -euo pipefail

src=$1
version=$2
maintainer=$3
template=$4
changelog_gz=$5
metainfo=$6

tmp=$(mktemp -d "${TMPDIR:-/tmp}/kennwerk-history.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
export LC_ALL=C.UTF-8 TZ=UTC

# The history as records "version<TAB>epoch<TAB>level<TAB>text", newest first; level 1
# for a commit on the main line, 2 for one that a merge brought in.
version_at() {
    { git -C "$src" show "$1:CMakeLists.txt" 2>/dev/null || true; } | sed -n 's/^project(Kennwerk VERSION \([^ )]*\).*/\1/p'
}
if git -C "$src" rev-parse --verify -q HEAD >/dev/null 2>&1 && [ "$(git -C "$src" rev-parse --show-toplevel)" -ef "$src" ]; then
    # The commits whose CMakeLists.txt gave another version than their first parent's did.
    git -C "$src" log --first-parent --diff-merges=first-parent --format=%H \
        -G '^project\(Kennwerk VERSION' -- CMakeLists.txt >"$tmp/bumps"
    current=$version
    # Fields apart by a unit separator: a tab would let an empty field (a first commit's parents) vanish.
    git -C "$src" log --first-parent --format='%H%x1f%P%x1f%ct%x1f%s' | while IFS=$'\x1f' read -r hash parents epoch subject; do
        [[ $subject == "Merge: "* ]] && subject=${subject#Merge: } && subject=${subject^}
        printf '%s\t%s\t1\t%s\n' "$current" "$epoch" "${subject//$'\t'/ }"
        read -r -a parent <<<"$parents"
        if [ "${#parent[@]}" -gt 1 ]; then
            git -C "$src" log --no-merges --format=%s "${parent[0]}..$hash" | while IFS= read -r merged; do
                printf '%s\t%s\t2\t%s\n' "$current" "$epoch" "${merged//$'\t'/ }"
            done
        fi
        if grep -qx "$hash" "$tmp/bumps"; then
            [ "${#parent[@]}" -gt 0 ] || break
            current=$(version_at "${parent[0]}")
            [ -n "$current" ] || break # before the project had a version
        fi
    done >"$tmp/history"
else
    epoch=${SOURCE_DATE_EPOCH:-$(stat -c %Y "$src/CMakeLists.txt")}
    printf '%s\t%s\t1\t%s\n' "$version" "$epoch" "Version $version, built from sources without their history." >"$tmp/history"
fi

# Debian's change log: one entry per version, dated by its newest commit, lines of at most 80 columns.
awk -F '\t' -v maintainer="$maintainer" '
function wrap(text, first, rest,    out, line, n, i, words) {
    n = split(text, words, " ")
    line = first
    for (i = 1; i <= n; i++) {
        if (line != first && line != rest && length(line) + 1 + length(words[i]) > 79) {
            out = out line "\n"
            line = rest
        }
        line = (line == first || line == rest) ? line words[i] : line " " words[i]
    }
    return out line "\n"
}
function close_entry() {
    if (entry != "")
        printf "%s\n -- %s  %s\n", entry, maintainer, date
}
$1 != version {
    close_entry()
    if (version != "")
        printf "\n"
    version = $1
    command = "date -u -R -d @" $2
    command | getline date
    close(command)
    entry = "kennwerk (" version ") unstable; urgency=medium\n\n"
}
{ entry = entry ($3 == 1 ? wrap($4, "  * ", "    ") : wrap($4, "    - ", "      ")) }
END { close_entry() }
' "$tmp/history" >"$tmp/changelog"
gzip -9n <"$tmp/changelog" >"$tmp/changelog.gz"

# AppStream's releases: each version with the day of its newest commit.
{
    echo '  <releases>'
    awk -F '\t' '$1 != seen { seen = $1; print $1 "\t" $2 }' "$tmp/history" | while IFS=$'\t' read -r v epoch; do
        printf '    <release version="%s" date="%s"/>\n' "$v" "$(date -u -d "@$epoch" +%F)"
    done
    echo '  </releases>'
} >"$tmp/releases"
grep -qx '  <!-- releases -->' "$template" || { echo "$template has no line '  <!-- releases -->'" >&2; exit 1; }
sed -e "/^  <!-- releases -->\$/{r $tmp/releases" -e 'd}' "$template" >"$tmp/metainfo"

for pair in "$tmp/changelog.gz:$changelog_gz" "$tmp/metainfo:$metainfo"; do
    new=${pair%%:*}
    out=${pair#*:}
    cmp -s "$new" "$out" 2>/dev/null || { mkdir -p "$(dirname "$out")" && cp "$new" "$out"; }
done
