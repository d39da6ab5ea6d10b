# Sourced by the checks in .ci/ for what they share. Each runs from the
# top of the tree.

# fail MESSAGE...: says what failed, after the check's name, and ends it.
fail() {
    echo "$(basename "$0"): $*" >&2
    exit 1
}

# tracked_files: the files git tracks, one a line. Listed before use, so
# that a failing git fails the check instead of leaving it nothing to
# check, as does a list with nothing in it.
tracked_files() {
    local listed
    listed=$(git ls-files "$@") || fail "git ls-files $* failed"
    [ -n "$listed" ] || fail "git lists no file for ${*:-the tree}"
    printf '%s\n' "$listed"
}

# copy_tracked FOLDER: a copy of the files git tracks in FOLDER, so that no
# build folder of the tree is used.
copy_tracked() {
    local listed
    listed=$(tracked_files)
    mkdir -p "$1"
    printf '%s\n' "$listed" | tar --verbatim-files-from -T - -cf - | tar -xf - -C "$1"
}

# The jobs that the presets build and test with: no check takes more.
preset_jobs() {
    python3 -c 'import json; print(next(p["jobs"] for p in json.load(open("CMakePresets.json"))["buildPresets"] if p["name"] == "base"))'
}
