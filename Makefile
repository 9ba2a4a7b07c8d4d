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

.DEFAULT_GOAL := build
.PHONY: play build test unit check deps deps-test deps-package configure configure-test build-test \
        test-release test-noalsa sanitize sanitize-unit tsan fuzz bench install package format tidy clean \
        deps-web web web-play test-web bench-web

deps:
	@scripts/setup-deps build

deps-test:
	@scripts/setup-deps build test
	@scripts/unpack-pipewire-alsa

deps-package:
	@scripts/setup-deps build package

configure: deps
	@$(CONFIGURE) $(PRESET) $(GAME_ONLY)

# The game alone.
build: configure
	@$(LOGGED) . cmake --build $(BUILD) -j $(JOBS) --target quarndellix

play: build
	@$(BUILD)/src/quarndellix $(ARGS)

configure-test: deps-test
	@$(CONFIGURE) $(PRESET) -DQUARNDELLIX_TESTS=ON -DQUARNDELLIX_BENCH=ON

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
# of every fuzz target. Every package it needs is installed (or named) first,
# in one go.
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
	@$(LOGGED) . cmake --build build/tsan -j $(JOBS) --target sound_tests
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
WEB_TESTS = $(sort $(wildcard tests/web/*.test.mjs))
test-web: web
	@echo "The web tests in Chromium"
	@QUARNDELLIX_BROWSER=chromium QUARNDELLIX_SITE=$(WEB_SITE) scripts/run-reaped node --test $(WEB_TESTS)
	@echo "The web tests in Firefox ESR"
	@QUARNDELLIX_BROWSER=firefox QUARNDELLIX_SITE=$(WEB_SITE) scripts/run-reaped node --test $(WEB_TESTS)
	@echo "The web tests in WebKitGTK"
	@QUARNDELLIX_BROWSER=webkit QUARNDELLIX_SITE=$(WEB_SITE) scripts/run-reaped node --test $(WEB_TESTS)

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

format: deps-test
	@clang-format-19 -i $$(git ls-files '*.cpp' '*.h')

tidy: check

clean:
	@rm -rf build
