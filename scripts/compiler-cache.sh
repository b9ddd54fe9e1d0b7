# Sourced by the build scripts: puts ccache in front of the compilers when it is installed. Paths
# are hashed relative to the checkout, so another clone of the tree reuses the same cache.
compiler_cache_flags=()
if command -v ccache >/dev/null 2>&1; then
    export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
    compiler_cache_flags=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
