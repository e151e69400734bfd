# Vireon: the two set-up commands (`make run`, `make test`) and the usual targets.
# Every Debian package the build, the tests and the benchmarks need is in PACKAGES, and only here.

BUILD   ?= build
JOBS    ?= 2
BUILD_TYPE ?= RelWithDebInfo
PREFIX  ?= /usr/local
DIST    ?= $(BUILD)/dist

PACKAGES := \
  g++ cmake ninja-build pkg-config make \
  qt6-base-dev libqt6opengl6-dev qt6-qpa-plugins qt6-translations-l10n \
  libavformat-dev libavcodec-dev libswresample-dev libavutil-dev \
  libsdl2-dev libfluidsynth-dev timgm6mb-soundfont \
  libsoundtouch-dev libsonic-dev librubberband-dev libfftw3-dev libopenal-data \
  libmpv-dev libmpv2 libsqlite3-dev libcurl4-openssl-dev libxml2-dev libxml2-utils nlohmann-json3-dev curl \
  libsecret-1-dev libspeechd-dev speech-dispatcher libxcb1-dev libxcb-keysyms1-dev libxkbcommon-dev \
  libgtest-dev libgmock-dev libbenchmark-dev \
  xvfb xauth libgl1-mesa-dri libglx-mesa0 dbus at-spi2-core python3 python3-pyatspi python3-gi gir1.2-atspi-2.0 xdotool x11-xkb-utils gnome-keyring \
  sox ffmpeg soundstretch rubberband-cli time sonic yt-dlp gpg gpgv tzdata mpv \
  librsvg2-bin desktop-file-utils appstream dpkg-dev lintian \
  xdg-utils shared-mime-info libglib2.0-bin libarchive-dev

.PHONY: all deps configure build run test bench install deb dist clean

all: build

# Installs whatever of PACKAGES is missing (needs root on a fresh machine; does nothing when all are there).
deps:
	@missing=""; for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $$missing; \
	fi

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

configure: $(BUILD)/build.ninja

build: deps configure
	cmake --build $(BUILD) -j $(JOBS)

# Plays the files given in FILES=..., or the demo sound the build makes.
run: build
	@./tools/run.sh $(BUILD) $(FILES)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

bench: build
	cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	./bench/run.sh $(BUILD)

# Installs the program (stripped), its docs, the installed-layout marker, the desktop entry,
# the icons and the AppStream metainfo under PREFIX; DESTDIR=DIR stages the files below DIR.
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)" --strip

# The Debian package, checked by lintian, in DIST. Configuring again first puts the current
# commit into the program.
deb: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	deb=$$(./tools/make_deb.sh $(BUILD) $(DIST)) && lintian --fail-on error "$$deb" && echo "Built $$deb"

# The release: the portable archive Vireon-<version>-linux-<cpu>.tar.gz, the Debian package
# and SHA256SUMS listing both, in DIST.
dist: deb
	./tools/make_dist.sh $(BUILD) $(DIST)
	@echo "Built $(DIST)/SHA256SUMS"

clean:
	rm -rf $(BUILD)
