# Sourced by the checks in .ci/ for what they share. Each runs from the
# top of the tree.

# fail MESSAGE...: says what failed, after the check's name, and ends it.
fail() {
    echo "$(basename "$0"): $*" >&2
    exit 1
}

# untracked_refused: fails where the work tree holds a file that git
# neither tracks nor ignores, naming each: CI's clone, and the copies the
# checks make, would leave it out, and a build that needs it would pass
# here and fail there.
untracked_refused() {
    local untracked
    untracked=$(git ls-files --others --exclude-standard) || fail "git ls-files --others failed"
    [ -z "$untracked" ] || fail "these files are neither tracked nor ignored, and CI would" \
        "leave them out; git add each that belongs to the change:"$'\n'"$untracked"
}

# tracked_files: the files git tracks, one a line. Listed before use, so
# that a failing git fails the check instead of leaving it nothing to
# check, as does a list with nothing in it.
tracked_files() {
    local listed
    untracked_refused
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

# preset_configure PRESET: the configure preset of the test preset PRESET,
# whose build its tests run in.
preset_configure() {
    python3 - "$1" <<'PY'
import json, sys
presets = {p["name"]: p for p in json.load(open("CMakePresets.json"))["testPresets"]}
print(presets[sys.argv[1]]["configurePreset"])
PY
}

# preset_environment PRESET: the environment that the test preset PRESET
# gives its tests, as NAME=VALUE lines, its parents' included.
preset_environment() {
    python3 - "$1" <<'PY'
import json, sys
presets = {p["name"]: p for p in json.load(open("CMakePresets.json"))["testPresets"]}
def environment(name):
    preset = presets[name]
    merged = {}
    parents = preset.get("inherits", [])
    for parent in [parents] if isinstance(parents, str) else parents:
        merged.update(environment(parent))
    merged.update(preset.get("environment", {}))
    return merged
for name, value in environment(sys.argv[1]).items():
    print("%s=%s" % (name, value))
PY
}
