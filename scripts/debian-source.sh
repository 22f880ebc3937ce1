# Sourced by scripts/web and scripts/fuzz: Debian's source packages of the libraries they
# build themselves, fetched by apt-get source through a sources list of their own and
# unpacked under $debian_dir (apt/ and src/), /etc/apt left as it is.
# shellcheck shell=bash
: "${debian_dir:?set by the script that sources this}"

# apt with a sources list of its own: the deb-src lines of the suites /etc/apt uses, its
# lists and cache under $debian_dir/apt.
apt_private() {
    local dir="$debian_dir/apt"
    mkdir -p "$dir/lists/partial" "$dir/cache/archives/partial" "$dir/sources.list.d"
    local list
    # shellcheck disable=SC2016  # apt's own $(FIELD) names
    list="$(apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' 'Created-By: Packages' |
        sort -u | sed 's/^/deb-src /')"
    [ -n "$list" ] || { echo "debian-source: no Debian suites found in /etc/apt" >&2; exit 1; }
    # Another mirror or suite in /etc/apt: the index is fetched anew.
    if [ "$list" != "$(cat "$dir/sources.list" 2>/dev/null)" ]; then
        echo "$list" >"$dir/sources.list"
        find "$dir/lists" -maxdepth 1 -type f -delete
    fi
    cat >"$dir/apt.conf" <<EOF
Dir::Etc::SourceList "$dir/sources.list";
Dir::Etc::SourceParts "$dir/sources.list.d";
Dir::State::Lists "$dir/lists";
Dir::Cache "$dir/cache";
APT::Sandbox::User "root";
EOF
    export APT_CONFIG="$dir/apt.conf"
    # The index is fetched once a week at most; a newer source version rebuilds its library.
    if [ -z "$(find "$dir/lists" -maxdepth 1 -name '*Sources*' -mtime -7 -print -quit)" ]; then
        echo "fetching Debian's source index"
        apt-get update -qq
    fi
}

# The version apt-get source would fetch for a source package.
source_version() {
    apt-get source --print-uris -qq "$1" | sed -n "s/.* $1_\(.*\)\.dsc .*/\1/p" | head -n1
}

# Fetches and unpacks a source package into $debian_dir/src/NAME-VERSION (src_tree); the .dsc's own
# checksums of its files are checked here as well as by dpkg-source, and either stops the build.
fetch_source() {
    local pkg="$1" version="$2" dir="$debian_dir/src"
    src_tree="$dir/$pkg-${version#*:}"
    [ -f "$src_tree/.unpacked" ] && return 0
    mkdir -p "$dir"
    (cd "$dir" && apt-get source --download-only -qq "$pkg=$version")
    local dsc
    dsc="$(ls "$dir/${pkg}_${version#*:}.dsc")"
    (cd "$dir" && sed -n '/^Checksums-Sha256:/,/^[^ ]/p' "$dsc" | awk 'NF == 3 { print $1 "  " $3 }' |
        sha256sum --quiet -c -) || { echo "debian-source: checksums of $dsc do not match" >&2; exit 1; }
    rm -rf "$src_tree"
    # (The .dsc's own signature is not checked: Debian's developer keys are not installed;
    # the .dsc came by the archive's signed index, and apt checked it against that.)
    dpkg-source --require-strong-checksums -x "$dsc" "$src_tree" >"$dir/$pkg.unpack.log" 2>&1 ||
        { cat "$dir/$pkg.unpack.log" >&2; echo "debian-source: unpacking $dsc failed" >&2; exit 1; }
    touch "$src_tree/.unpacked"
}

