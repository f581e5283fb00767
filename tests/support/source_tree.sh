# The source tree as a packager or a newcomer has it: what git tracks and
# what is not yet added, nothing it ignores (no build/, no node_modules/),
# as a tar stream on standard output; outside a git checkout, everything
# but the build folders.
#   source_tree_tar SOURCE_DIR
source_tree_tar() {
    local source_dir=$1
    if timeout 60 git -C "$source_dir" rev-parse --git-dir >/dev/null 2>&1; then
        timeout 120 git -C "$source_dir" ls-files -z --cached --others --exclude-standard |
            (cd "$source_dir" && while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done) |
            tar -C "$source_dir" --null -T - -cf -
    else
        tar -C "$source_dir" --exclude='./build*' --exclude=./out -cf - .
    fi
}
