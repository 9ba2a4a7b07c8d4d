# The front door. `make play` installs what building and playing need, builds
# the game alone and starts it; `make test` installs what the tests add too,
# builds everything and runs the checks and every test. Plain `make` builds
# the game. The full output of each step is kept in build/make.log (apt's in
# build/setup-deps.log); what shows is the build's progress and what failed.
PRESET ?= release
BUILD   = build/$(PRESET)
JOBS   ?= $(shell nproc 2>/dev/null || echo 2)
ARGS   ?=
PREFIX ?= /usr/local
DESTDIR ?=
LOG    ?= build/make.log
export LOG

# No "Entering directory" lines from the makes that CMake's build runs.
MAKEFLAGS += --no-print-directory

LOGGED    = scripts/run-logged $(LOG)
CONFIGURE = scripts/configure
# A build directory made for the game alone has no tests and no benchmarks,
# so that configuring it looks for nothing that only they use; one made for
# the tests keeps them when the game alone is built in it later.
GAME_ONLY = $(if $(wildcard $(BUILD)/CMakeCache.txt),,-DQUARNDELLIX_TESTS=OFF -DQUARNDELLIX_BENCH=OFF)

# The cross builds (cmake/cross/), GCC's and clang's: the target's Debian
# architecture when PRESET is one of them. Building one needs the cross
# set of scripts/setup-deps; packaging one, the target's libraries too.
CROSS_PRESETS = arm64 armhf clang-arm64 clang-armhf
CROSS_ARCH = $(patsubst clang-%,%,$(filter $(CROSS_PRESETS),$(PRESET)))
CROSS_SETS = $(if $(CROSS_ARCH),cross)

.DEFAULT_GOAL := build
.PHONY: play build test unit check deps deps-test deps-package configure configure-test build-test \
        test-release test-noalsa sanitize sanitize-unit tsan fuzz bench install package format tidy clean \
        deps-web web web-play test-web bench-web test-cross test-clang cross-packages cross-package

deps:
	@scripts/setup-deps build $(CROSS_SETS)

deps-test:
	@scripts/setup-deps build test
	@scripts/unpack-pipewire-alsa

deps-package:
	@scripts/setup-deps build package $(CROSS_SETS) $(if $(CROSS_ARCH),cross-package)

configure: deps
	@$(CONFIGURE) $(PRESET) $(GAME_ONLY)

# The game alone.
build: configure
	@$(LOGGED) . cmake --build $(BUILD) -j $(JOBS) --target quarndellix

play: build
	@$(BUILD)/src/quarndellix $(ARGS)

# (No benchmarks in a cross build: Google Benchmark is the build machine's.)
configure-test: deps-test
	@$(CONFIGURE) $(PRESET) -DQUARNDELLIX_TESTS=ON -DQUARNDELLIX_BENCH=$(if $(CROSS_ARCH),OFF,ON)

# The game, the tests, the probes and the benchmarks.
build-test: configure-test
	@$(LOGGED) . cmake --build $(BUILD) -j $(JOBS)

# Formatting, static analysis, the include rules and the linters of the
# JavaScript, Python and shell scripts (scripts/check).
check: configure-test node_modules/.package-lock.json
	@scripts/check $(BUILD)

# The whole suite: the checks; unit, end-to-end and packaging tests on the
# release build; the browser version's tests; the unit tests of the build
# without ALSA; the unit tests under the address and undefined-behaviour
# sanitizers; the tune player's tests under ThreadSanitizer; and a short run
# of every fuzz target; the game and its unit tests built for arm64 and
# armhf and run under qemu-user, with GCC and with clang; and the same
# natively with clang. Every package it needs is installed (or named)
# first, in one go.
test:
	@scripts/setup-deps build test web
	@scripts/unpack-pipewire-alsa
	@$(MAKE) check
	@$(MAKE) test-release
	@$(MAKE) test-web
	@$(MAKE) test-noalsa
	@$(MAKE) sanitize-unit
	@$(MAKE) tsan
	@$(MAKE) fuzz
	@$(MAKE) test-cross
	@$(MAKE) test-clang

# The unit tests alone: the test programs of tests/ (GoogleTest), built and
# run in seconds, without the end-to-end, packaging and tree checks.
unit: configure-test
	@$(LOGGED) . cmake --build $(BUILD) -j $(JOBS) --target unit_tests
	@ctest --test-dir $(BUILD) -j $(JOBS) --progress --output-on-failure -E '^(e2e|packaging|tools|layers)\.'

test-release: build-test
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-noalsa: deps-test
	@$(CONFIGURE) noalsa
	@$(LOGGED) . cmake --build build/noalsa -j $(JOBS) --target unit_tests
	@ctest --preset noalsa -j $(JOBS)

# The unit tests and the game of the cross builds, and of the native clang
# build. A cross build's tests run under qemu-user, which runs the target's
# binaries with the cross compilers' libraries (no foreign dpkg
# architecture, no binfmt).
test-cross:
	@for preset in $(CROSS_PRESETS); do $(MAKE) unit build PRESET=$$preset || exit 1; done

test-clang:
	@$(MAKE) unit build PRESET=clang

sanitize-unit: deps-test
	@$(CONFIGURE) asan
	@$(LOGGED) . cmake --build build/asan -j $(JOBS) --target unit_tests
	@ctest --test-dir build/asan --output-on-failure -j $(JOBS) -E '^(e2e|packaging)\.'

# Everything under the address and undefined-behaviour sanitizers, end to end included.
sanitize: deps-test
	@$(CONFIGURE) asan
	@$(LOGGED) . cmake --build build/asan -j $(JOBS)
	@ctest --test-dir build/asan --output-on-failure -j $(JOBS)

tsan: deps-test
	@$(CONFIGURE) tsan
	@$(LOGGED) . cmake --build build/tsan -j $(JOBS) --target console_sound_tests
	@ctest --preset tsan -j $(JOBS)

# The libFuzzer targets (clang), a few seconds each from the seed corpus;
# FUZZ_SECONDS sets how long.
FUZZ_SECONDS ?= 5
fuzz: deps-test
	@$(CONFIGURE) fuzz
	@$(LOGGED) . cmake --build build/fuzz -j $(JOBS)
	@scripts/run-fuzzers build/fuzz $(FUZZ_SECONDS)

bench: build-test
	@scripts/run-benchmarks $(BUILD)

# The browser version: a static site in build/web/site/ built with Debian's
# emscripten (which needs NODE_PATH for its node-acorn), the terminal
# emulator from the npm packages of package-lock.json. WEB_PORT sets where
# `make web-play` serves it.
WEB_SITE = build/web/site
WEB_PORT ?= 8000
export NODE_PATH := $(if $(NODE_PATH),$(NODE_PATH):,)/usr/share/nodejs

deps-web:
	@scripts/setup-deps web

node_modules/.package-lock.json: package.json package-lock.json
	@$(LOGGED) . npm ci --no-audit --no-fund

web: deps-web node_modules/.package-lock.json
	@$(CONFIGURE) web
	@$(LOGGED) . cmake --build build/web -j $(JOBS) --target web_site

web-play: web
	@echo "Quarndellix in a browser: http://127.0.0.1:$(WEB_PORT)/ (Ctrl-C stops the server)"
	@python3 -m http.server $(WEB_PORT) --bind 127.0.0.1 --directory $(WEB_SITE) >/dev/null 2>&1

# The site in headless Chromium, then in Debian's Firefox ESR, then in
# WebKitGTK's MiniBrowser under Xvfb, served by a local server the tests
# start. A test that one browser cannot run says so as it is skipped there.
# Each browser's run takes about 90 s on 2 cores; one still going after
# 600 s is ended and fails, so that a hang cannot hold up the rest.
WEB_TESTS = $(sort $(wildcard tests/web/*.test.mjs))
WEB_TEST_RUN = QUARNDELLIX_SITE=$(WEB_SITE) scripts/run-reaped --timeout 600 node --test $(WEB_TESTS)
test-web: web
	@echo "The web tests in Chromium"
	@QUARNDELLIX_BROWSER=chromium $(WEB_TEST_RUN)
	@echo "The web tests in Firefox ESR"
	@QUARNDELLIX_BROWSER=firefox $(WEB_TEST_RUN)
	@echo "The web tests in WebKitGTK"
	@QUARNDELLIX_BROWSER=webkit $(WEB_TEST_RUN)

bench-web: web
	@QUARNDELLIX_SITE=$(WEB_SITE) scripts/run-reaped node bench/web_site.mjs

# The game's files under $(DESTDIR)$(PREFIX), as the package lays them out
# under /usr: the stripped binary in games/, the manual page in
# share/man/man6/, the menu entry, the licence and the changelogs.
install: build
	@DESTDIR="$(DESTDIR)" $(LOGGED) '^-- (Installing|Up-to-date)' cmake --install $(BUILD) --prefix "$(PREFIX)" --strip

# A Debian package of what install puts in place: $(BUILD)/quarndellix_*.deb.
package: deps-package build
	@$(LOGGED) 'package: .* generated' cpack --config $(BUILD)/CPackConfig.cmake -B $(BUILD)

# The Debian packages for arm64 and armhf, cross-compiled with GCC:
# build/arm64/quarndellix_*_arm64.deb and build/armhf/quarndellix_*_armhf.deb,
# each checked as the native one is (lintian, its files, the hardening of
# its binary) and for its architecture. Their dependencies are read from
# the target's libraries, which dpkg-shlibdeps finds only as packages of
# that architecture: the cross-package set adds arm64 and armhf to dpkg's
# architectures, saying so. Not part of `make test`; CI runs it after.
cross-packages:
	@for arch in arm64 armhf; do $(MAKE) cross-package PRESET=$$arch || exit 1; done

cross-package: deps-package
	@$(CONFIGURE) $(PRESET) -DQUARNDELLIX_TESTS=ON
	@$(MAKE) package
	@dpkg-deb -f $(BUILD)/quarndellix_*_$(CROSS_ARCH).deb Package Version Architecture Depends Recommends
	@ctest --test-dir $(BUILD) --output-on-failure -R '^packaging\.'

format: deps-test
	@clang-format-19 -i $$(git ls-files '*.cpp' '*.h')

tidy: check

clean:
	@rm -rf build
