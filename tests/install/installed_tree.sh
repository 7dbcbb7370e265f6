#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks that everything lands where a desktop and a
# package manager look for it; then builds the Debian package, has lintian check it, unpacks it and
# starts both programs from there without a display. Every problem is listed; the exit code is 1 if
# there was any.
#
#   installed_tree.sh SOURCE_DIR BUILD_DIR VERSION [CMAKE [CPACK]]
set -u

src=$1
build=$2
version=$3
cmake=${4:-cmake}
cpack=${5:-cpack}

problems=0
fail() {
    echo "FAIL: $*" >&2
    problems=$((problems + 1))
}

for tool in desktop-file-validate xmllint update-mime-database groff file dpkg-deb dpkg-shlibdeps appstreamcli \
    lintian readelf gzip; do
    if ! command -v "$tool" >/dev/null; then
        echo "FAIL: $tool is missing (tools/install-deps.sh installs it)" >&2
        exit 1
    fi
done

tmp=$(mktemp -d "${TMPDIR:-/tmp}/kennwerk-installed-tree.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix

# Without any window system, as on a build machine or over ssh.
no_display() {
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@"
}

# --version prints "<name> <version>" and nothing else, without a display.
check_version() {
    local program=$1 name=$2 out
    if ! out=$(no_display timeout 30 "$program" --version 2>"$tmp/version.err"); then
        fail "$program --version failed: $(cat "$tmp/version.err")"
    elif [ "$out" != "$name $version" ]; then
        fail "$program --version printed '$out', expected '$name $version'"
    fi
}

# --- the installed tree ---------------------------------------------------------------------------
if ! "$cmake" --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1; then
    cat "$tmp/install.log" >&2
    echo "FAIL: cmake --install failed" >&2
    exit 1
fi

for f in bin/kennwerk bin/kennwerk-cli; do
    [ -x "$prefix/$f" ] || fail "$f is not installed as an executable"
done
if grep -q '^KENNWERK_INSTALL_SIMULATOR:BOOL=ON' "$build/CMakeCache.txt"; then
    [ -x "$prefix/bin/zlt-sim" ] || fail "bin/zlt-sim is missing although KENNWERK_INSTALL_SIMULATOR is ON"
else
    [ ! -e "$prefix/bin/zlt-sim" ] || fail "bin/zlt-sim is installed although KENNWERK_INSTALL_SIMULATOR is OFF"
fi
for f in default.ini defneu.ini; do
    cmp -s "$src/resources/$f" "$prefix/share/kennwerk/$f" || fail "share/kennwerk/$f is missing or differs from resources/$f"
done
# The manual: every page of both languages and the style sheet they link as ../help.css.
(cd "$src/resources/help" && find . -type f -printf '%P\n') | while read -r page; do
    cmp -s "$src/resources/help/$page" "$prefix/share/doc/kennwerk/$page" || echo "share/doc/kennwerk/$page"
done >"$tmp/missing-pages"
[ ! -s "$tmp/missing-pages" ] || fail "manual pages missing or different: $(tr '\n' ' ' <"$tmp/missing-pages")"
for lang in de en; do
    [ -f "$prefix/share/doc/kennwerk/$lang/index.html" ] || fail "share/doc/kennwerk/$lang/index.html is missing"
done
# What a package needs beside the manual (their content has tests of its own).
for f in copyright changelog.gz; do
    [ -s "$prefix/share/doc/kennwerk/$f" ] || fail "share/doc/kennwerk/$f is missing"
done
# Qt's project setup would point the programs at $ORIGIN/../lib, where nothing of theirs is.
for f in bin/kennwerk bin/kennwerk-cli; do
    runpath=$(readelf -d "$prefix/$f" 2>/dev/null | grep -E '\((RPATH|RUNPATH)\)')
    [ -z "$runpath" ] || fail "$f has a library path of its own: $runpath"
done

desktop=$prefix/share/applications/kennwerk.desktop
if [ ! -f "$desktop" ]; then
    fail "share/applications/kennwerk.desktop is missing"
else
    desktop-file-validate "$desktop" >"$tmp/validate.log" 2>&1 || fail "desktop-file-validate: $(cat "$tmp/validate.log")"
    grep -qx 'Exec=kennwerk %f' "$desktop" || fail "kennwerk.desktop does not start 'kennwerk %f'"
    grep -qx 'Icon=kennwerk' "$desktop" || fail "kennwerk.desktop does not name the icon 'kennwerk'"
    grep -q '^MimeType=.*application/x-kennwerk-profile;' "$desktop" || fail "kennwerk.desktop does not take application/x-kennwerk-profile"
    grep -q '^Categories=' "$desktop" || fail "kennwerk.desktop has no Categories"
fi

mime=$prefix/share/mime/packages/kennwerk.xml
if [ ! -f "$mime" ]; then
    fail "share/mime/packages/kennwerk.xml is missing"
else
    xmllint --noout "$mime" 2>"$tmp/xmllint.log" || fail "xmllint: $(cat "$tmp/xmllint.log")"
    mkdir -p "$tmp/mime/packages"
    cp "$mime" "$tmp/mime/packages/"
    # In the search path, so that it has nothing to note but problems with the package.
    if ! XDG_DATA_HOME="$tmp" XDG_DATA_DIRS="$tmp" update-mime-database "$tmp/mime" >"$tmp/mime.log" 2>&1 || [ -s "$tmp/mime.log" ]; then
        fail "update-mime-database: $(cat "$tmp/mime.log")"
    fi
    grep -q ':application/x-kennwerk-profile:\*\.pfl$' "$tmp/mime/globs2" 2>/dev/null \
        || fail "*.pfl does not map to application/x-kennwerk-profile in the generated globs2"
    generated=$tmp/mime/application/x-kennwerk-profile.xml
    grep -q '<comment>' "$generated" 2>/dev/null || fail "the MIME type has no English comment"
    grep -q '<comment xml:lang="de">' "$generated" 2>/dev/null || fail "the MIME type has no German comment"
fi

icons=$prefix/share/icons/hicolor
xmllint --noout "$icons/scalable/apps/kennwerk.svg" 2>/dev/null || fail "share/icons/hicolor/scalable/apps/kennwerk.svg is missing or no XML"
for size in 16 24 32 48 64 128 256; do
    png=$icons/${size}x${size}/apps/kennwerk.png
    file -b "$png" 2>/dev/null | grep -q "^PNG image data, $size x $size," \
        || fail "${png#"$prefix"/} is missing or no $size x $size PNG"
done

# The manual pages, compressed as gzip -9n does (no name or time in the header, maximum compression),
# name every option of the program's --help, and kennwerk-cli's every command.
# man_page PROGRAM MIN_OPTIONS: PROGRAM.1 as text in $tmp/PROGRAM.txt; 1 when it is missing.
man_page() {
    local program=$1 min_options=$2 page=$prefix/share/man/man1/$1.1.gz header warnings option
    if [ ! -f "$page" ]; then
        fail "share/man/man1/$program.1.gz is missing"
        return 1
    fi
    header=$(od -An -tx1 -N10 "$page" | tr -d ' \n')
    [[ $header == 1f8b08000000000002* ]] || fail "$program.1.gz is not compressed as gzip -9n does: header $header"
    gzip -dc "$page" >"$tmp/$program.1" || fail "$program.1.gz cannot be decompressed"
    warnings=$(groff -man -Tutf8 -ww -z "$tmp/$program.1" 2>&1)
    [ -z "$warnings" ] || fail "groff warns about $program.1: $warnings"
    grep -q '@' "$tmp/$program.1" && fail "$program.1 has an unreplaced @VARIABLE@"
    groff -man -Tascii -rLL=250n -P-cbou "$tmp/$program.1" 2>/dev/null >"$tmp/$program.txt"
    no_display "$prefix/bin/$program" --help >"$tmp/$program-help.txt" || fail "$program --help failed"
    grep -oE -- '(^|[ ,/(])--?[a-z][a-z-]*' "$tmp/$program-help.txt" | sed -E 's/^[ ,\/(]//' | sort -u >"$tmp/$program-options"
    [ "$(wc -l <"$tmp/$program-options")" -ge "$min_options" ] || fail "could not read the options from $program --help"
    while read -r option; do
        grep -qE -- "(^|[^a-z-])$option([^a-z-]|$)" "$tmp/$program.txt" || fail "$program.1 does not name the option $option"
    done <"$tmp/$program-options"
}
man_page kennwerk 6
if man_page kennwerk-cli 10; then
    sed -n '/^Commands:/,/^$/p' "$tmp/kennwerk-cli-help.txt" | grep -oE '^  [a-z]+' | tr -d ' ' >"$tmp/commands"
    [ "$(wc -l <"$tmp/commands")" -gt 5 ] || fail "could not read the commands from kennwerk-cli --help"
    while read -r command; do
        grep -qE "^ +$command( |$)" "$tmp/kennwerk-cli.txt" || fail "kennwerk-cli.1 does not describe the command $command"
    done <"$tmp/commands"
fi

# The AppStream metainfo together with the menu entry it launches, as a software centre reads them;
# the default ID's domain is a placeholder (tests/install/CMakeLists.txt).
ls "$prefix"/share/metainfo/*.metainfo.xml >/dev/null 2>&1 || fail "share/metainfo/ has no metainfo"
appstreamcli validate-tree --no-net --pedantic --strict --override=cid-maybe-not-rdns=pedantic "$prefix" >"$tmp/appstream.log" 2>&1 \
    || fail "appstreamcli validate-tree: $(cat "$tmp/appstream.log")"

# Installed, the program finds its built-in profiles in ../share/kennwerk.
no_display env QT_QPA_PLATFORM=offscreen KENNWERK_QUIT_AFTER_SHOW=1 XDG_CONFIG_HOME="$tmp/config" \
    QT_LOGGING_RULES='kennwerk.file.debug=true' QT_FORCE_STDERR_LOGGING=1 \
    timeout 60 "$prefix/bin/kennwerk" >"$tmp/run.log" 2>&1 || fail "the installed kennwerk did not start and end cleanly: $(tail -5 "$tmp/run.log")"
grep -qE '^kennwerk.file: read ".*/share/kennwerk/default.ini" [0-9]+ bytes, recognition 1 ' "$tmp/run.log" \
    || fail "the installed kennwerk did not read share/kennwerk/default.ini: $(grep -m3 'default.ini' "$tmp/run.log")"
check_version "$prefix/bin/kennwerk" kennwerk
check_version "$prefix/bin/kennwerk-cli" kennwerk-cli
no_display timeout 30 "$prefix/bin/kennwerk" --help >"$tmp/gui-help.txt" 2>&1 && grep -q -- '--version' "$tmp/gui-help.txt" \
    || fail "kennwerk --help without a display failed: $(head -3 "$tmp/gui-help.txt")"

# --- the Debian package ---------------------------------------------------------------------------
if ! (cd "$tmp" && "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/package") >"$tmp/cpack.log" 2>&1; then
    tail -20 "$tmp/cpack.log" >&2
    fail "cpack -G DEB failed"
else
    deb=$(ls "$tmp"/package/*.deb 2>/dev/null | head -1)
    if [ -z "$deb" ]; then
        fail "cpack wrote no .deb"
    else
        [ "$(dpkg-deb -f "$deb" Package)" = kennwerk ] || fail "the package is not called kennwerk"
        [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is '$(dpkg-deb -f "$deb" Version)', expected $version"
        depends=$(dpkg-deb -f "$deb" Depends)
        [[ $depends == *libqt6widgets6* ]] || fail "the package's dependencies do not come from dpkg-shlibdeps: '$depends'"
        # No library names the plugins the programs load: the platforms the window opens on, the driver
        # of the default results database. The packages that hold them here must be among the
        # dependencies all the same.
        tr ',|' '\n\n' <<<"$depends" | sed -E 's/^ *//; s/[ :].*//' >"$tmp/depends"
        for plugin in platforms/libqxcb.so platforms/libqoffscreen.so sqldrivers/libqsqlite.so; do
            owner=$(dpkg -S "*/qt6/plugins/$plugin" 2>/dev/null | head -1 | cut -d: -f1)
            if [ -z "$owner" ]; then
                fail "no installed package holds the plugin $plugin"
            elif ! grep -qx "$owner" "$tmp/depends"; then
                fail "the plugin $plugin is in $owner, which the package does not depend on: '$depends'"
            fi
        done
        [ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "the package names no maintainer"
        # What a distribution would say: no error and no warning, pedantic hints included.
        lintian --pedantic --fail-on error,warning "$deb" >"$tmp/lintian.log" 2>&1
        case $? in
        0) ;;
        2) fail "lintian: $(grep -E '^[EW]: ' "$tmp/lintian.log" || tail -5 "$tmp/lintian.log")" ;;
        *) fail "lintian did not run through: $(tail -5 "$tmp/lintian.log")" ;;
        esac
        dpkg -x "$deb" "$tmp/root" || fail "dpkg -x failed"
        for f in usr/bin/kennwerk usr/bin/kennwerk-cli usr/share/applications/kennwerk.desktop \
            usr/share/mime/packages/kennwerk.xml usr/share/icons/hicolor/scalable/apps/kennwerk.svg \
            usr/share/man/man1/kennwerk.1.gz usr/share/man/man1/kennwerk-cli.1.gz usr/share/kennwerk/default.ini \
            usr/share/doc/kennwerk/en/index.html usr/share/doc/kennwerk/copyright usr/share/doc/kennwerk/changelog.gz; do
            [ -e "$tmp/root/$f" ] || fail "the package lacks /$f"
        done
        check_version "$tmp/root/usr/bin/kennwerk" kennwerk
        check_version "$tmp/root/usr/bin/kennwerk-cli" kennwerk-cli
    fi
fi

if [ "$problems" -gt 0 ]; then
    echo "$problems problem(s) with the installed tree or the package" >&2
    exit 1
fi
echo "installed tree and package: all in place"
