# Shared by the scripts: installs only the Debian packages that are missing.
# apt-get update runs only when something must be installed.

# Packages that building and running the program needs (libheif-dev: HEIF
# and AVIF pictures; Debian 12 ships its HEVC and AV1 decoders inside libheif1;
# libfontconfig-dev: the font's names in every language;
# libhowardhinnant-date-dev and tzdata: time zones by name; FFmpeg's
# libraries for the first frame of a video; qt6-l10n-tools: lrelease,
# which compiles the window's English translation, and lupdate and
# lconvert, with which a test checks that it is complete).
DATRELLE_RUN_PACKAGES=(cmake g++ make qt6-base-dev qt6-image-formats-plugins libturbojpeg0-dev libheif-dev
    libhowardhinnant-date-dev tzdata libfontconfig-dev fonts-ipafont-gothic qt6-translations-l10n qt6-l10n-tools pkg-config
    libavformat-dev libavcodec-dev libswscale-dev libavutil-dev)
# What the tests need on top: GoogleTest, clang for the fuzz targets,
# clang-format for the format check, an X server for the end-to-end run,
# exiftool as the judge of which JPEGs carry an EXIF segment, ffmpeg to make
# the videos the --media tests write, a window manager (openbox, with xprop
# to see it is up) for the end-to-end runs on small screens, libjpeg's own
# API (libjpeg62-turbo-dev) to write JPEGs with restart markers.
DATRELLE_TEST_PACKAGES=(libgtest-dev libgmock-dev clang clang-format xvfb xauth openbox x11-utils
    libimage-exiftool-perl ffmpeg libjpeg62-turbo-dev)
# What the benchmarks need on top: fuse3 and libfuse3-dev build and mount
# slowfs, the stand-in for a network share (../shared/tools/slowfs); strace
# counts the system calls of the write path per file.
DATRELLE_BENCH_PACKAGES=(fuse3 libfuse3-dev strace)
# Making the .deb (./scripts/package): dpkg-buildflags and dpkg-shlibdeps,
# and file, with which CPack finds the programs to hand to dpkg-shlibdeps.
DATRELLE_PACKAGE_PACKAGES=(dpkg-dev file)
# Checking it (./scripts/check-package): lintian, the AppStream and
# desktop entry validators, man, and bash-completion for the completion.
DATRELLE_PACKAGE_CHECK_PACKAGES=(lintian appstream desktop-file-utils man-db bash-completion)

datrelle_install_missing() {
    local missing=() pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing missing packages: ${missing[*]}"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null; then
            echo "error: these packages are missing and sudo is not available: ${missing[*]}" >&2
            return 1
        fi
        sudo=(sudo)
    fi
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Build jobs: DATRELLE_JOBS when set (a machine shared with other builds),
# else every core.
datrelle_jobs() {
    echo "${DATRELLE_JOBS:-$(nproc 2>/dev/null || echo 2)}"
}
