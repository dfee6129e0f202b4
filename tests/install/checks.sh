# The checks that an installed Wordfern passes, wherever its tree lies (sourced by
# install_test.sh and package_test.sh). Each check prints what failed and exits with 1.

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# check_tree PREFIX SOURCE: the install holds what a desktop expects and nothing else: no build
# tree, no tests, no static libraries.
check_tree() {
    local prefix=$1 source=$2 expected actual
    expected=$(
        {
            printf '%s\n' bin/wordfern bin/wordfern-cli lib/wordfern/libkvtts.so \
                lib/wordfern/libwordfern-charts.so \
                share/applications/wordfern.desktop \
                share/metainfo/io.github.wordfern.Wordfern.metainfo.xml \
                share/icons/hicolor/scalable/apps/wordfern.svg \
                share/man/man1/wordfern.1.gz share/man/man1/wordfern-cli.1.gz \
                share/wordfern/说明.txt share/wordfern/更新日志.txt \
                share/doc/wordfern/说明.txt share/doc/wordfern/更新日志.txt \
                share/doc/wordfern/README.md share/doc/wordfern/copyright \
                share/doc/wordfern/changelog.gz share/lintian/overrides/wordfern
            for size in 16 22 24 32 48 64 128 256; do
                echo "share/icons/hicolor/${size}x$size/apps/wordfern.png"
            done
            (cd "$source/data" && find . -type f | sed 's#^\./#share/wordfern/data/#')
        } | LC_ALL=C sort
    )
    # The updater and the download engine join lib/wordfern/ once they are built.
    actual=$(cd "$prefix" && find . -type f -o -type l | sed 's#^\./##' |
        grep -v -E '^lib/wordfern/(update|libxldl\.so)$' | LC_ALL=C sort)
    if [ "$expected" != "$actual" ]; then
        diff <(echo "$expected") <(echo "$actual") >&2
        fail "installed files differ from the expected list (< expected, > installed)"
    fi
    local runpath
    runpath=$(readelf -d "$prefix/bin/wordfern" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
    [ "$runpath" = '$ORIGIN/../lib/wordfern' ] || fail "run path of wordfern is '$runpath'"
    cmp -s "$source/data/tt.dat" "$prefix/share/wordfern/data/tt.dat" ||
        fail "share/wordfern/data/tt.dat is not the shipped file"
}

# Lists every file under a folder with its size, time and mode.
snapshot() {
    (cd "$1" && find . -printf '%p %s %T@ %m\n' | LC_ALL=C sort)
}

# check_runs PREFIX SOURCE VERSION SCRATCH: the programs run from PREFIX; a start by a user with an
# empty home fills that user's own program folder and writes nothing under PREFIX.
check_runs() {
    local prefix=$1 source=$2 version=$3 scratch=$4
    local home=$scratch/home runtime=$scratch/run before after out
    mkdir -p "$home" "$runtime"
    chmod 700 "$runtime"
    # Nothing of the caller's environment decides where the program folder goes.
    local -a env=(env -u WORDFERN_HOME -u XDG_DATA_HOME HOME="$home" XDG_RUNTIME_DIR="$runtime"
        TMPDIR="$runtime" QT_QPA_PLATFORM=offscreen LANG=C.UTF-8 LC_ALL=C.UTF-8
        WORDFERN_AUDIO_SINK="fakesink sync=false")
    before=$(snapshot "$prefix")

    out=$("${env[@]}" "$prefix/bin/wordfern" --version) || fail "wordfern --version failed"
    [ "$out" = "wordfern $version" ] || fail "wordfern --version printed '$out'"
    out=$("${env[@]}" "$prefix/bin/wordfern-cli" words "$source/tests/fixtures/unit-builtin.xml") ||
        fail "wordfern-cli words failed"
    grep -q '"en":' <<<"$out" || fail "wordfern-cli words printed no word: $out"

    "${env[@]}" timeout 60 "$prefix/bin/wordfern" --quit-when-shown ||
        fail "wordfern did not start and quit on the offscreen platform"
    local folder=$home/.local/share/wordfern
    [ -d "$folder" ] || fail "no program folder $folder"
    local file
    for file in data/tt.dat "data/word class.dat" data/services.ini 说明.txt 更新日志.txt; do
        [ -f "$folder/$file" ] || fail "the program folder lacks $file"
    done
    cmp -s "$prefix/share/wordfern/data/tt.dat" "$folder/data/tt.dat" ||
        fail "the program folder's tt.dat is not the shipped one"
    # The command-line tool finds the same folder.
    out=$("${env[@]}" "$prefix/bin/wordfern-cli" progress 2>&1) && fail "progress without a user succeeded"
    grep -qF "$folder/sc.ini" <<<"$out" || fail "wordfern-cli progress did not look in $folder: $out"

    after=$(snapshot "$prefix")
    if [ "$before" != "$after" ]; then
        diff <(echo "$before") <(echo "$after") >&2
        fail "starting the programs changed files under the installation"
    fi
}
