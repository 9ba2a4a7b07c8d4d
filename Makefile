# The front door. `make play` and `make test` install what is missing, build and run.
PRESET ?= release
BUILD   = build/$(PRESET)
JOBS   ?= $(shell nproc 2>/dev/null || echo 2)
ARGS   ?=
PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: play test build deps configure sanitize sanitize-unit tsan bench install package format tidy clean

deps:
	@scripts/setup-deps

configure: deps
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

play: build
	@$(BUILD)/src/quarndellix $(ARGS)


# The whole suite: unit and end-to-end tests on the release build, the unit
# tests again under the address and undefined-behaviour sanitizers, and the
# tune player's tests under ThreadSanitizer.
test: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory sanitize-unit
	@$(MAKE) --no-print-directory tsan

sanitize-unit: deps
	@cmake --preset asan >/dev/null
	@cmake --build build/asan -j $(JOBS) --target unit_tests
	@ctest --test-dir build/asan --output-on-failure -j $(JOBS) -E '^e2e\.'

# Everything under the address and undefined-behaviour sanitizers, end to end included.
sanitize: deps
	@cmake --preset asan >/dev/null
	@cmake --build build/asan -j $(JOBS)
	@ctest --test-dir build/asan --output-on-failure -j $(JOBS)

tsan: deps
	@cmake --preset tsan >/dev/null
	@cmake --build build/tsan -j $(JOBS) --target sound_tests
	@ctest --preset tsan -j $(JOBS)

bench: build
	@scripts/run-benchmarks $(BUILD)

install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# A Debian package of what install puts in place: $(BUILD)/quarndellix_*.deb.
package: build
	@cd $(BUILD) && cpack

format:
	@clang-format -i $$(git ls-files '*.cpp' '*.h')

tidy: configure
	@clang-tidy -p $(BUILD) --quiet $$(git ls-files 'src/*.cpp')

clean:
	@rm -rf build
