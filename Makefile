# Front door: `make test` builds everything with warnings as errors and runs
# every test, then does the same under address + undefined sanitizers, then
# gives each fuzz target a few seconds.
JOBS   ?= $(shell nproc)
BUILD  ?= build
ASAN   ?= build-asan

.PHONY: all deps configure build test test-release test-asan run appform install clean

all: build

deps:
	@bash tools/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -DKELVO_WERROR=ON >/dev/null

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The reader on the bundled sample issue.
run: configure
	cmake --build $(BUILD) -j $(JOBS) --target kelvo002
	cd sample-issue && ../$(BUILD)/reader/kelvo002

# The application form, writing its file into a scratch folder.
appform: configure
	cmake --build $(BUILD) -j $(JOBS) --target appform
	mkdir -p scratch/appform && cd scratch/appform && ../../$(BUILD)/appform/appform

PREFIX ?= /usr/local
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

test-release: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-asan: deps
	cmake -S . -B $(ASAN) -DKELVO_WERROR=ON -DKELVO_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
	cmake --build $(ASAN) -j $(JOBS)
	ctest --test-dir $(ASAN) --output-on-failure -j $(JOBS)

test: test-release test-asan fuzz-smoke test-web

clean:
	rm -rf $(BUILD) $(ASAN) $(FUZZ_BUILD) $(WEB_BUILD)

# Fuzzing: libFuzzer targets built with clang under address + undefined
# sanitizers. `make fuzz` runs each FUZZ_SECONDS; `make fuzz-smoke` a few
# seconds each, for CI.
FUZZ_BUILD   ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_SMOKE_SECONDS ?= 5

.PHONY: fuzz-build fuzz fuzz-smoke

fuzz-build: deps
	cmake -S fuzz -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++-16 >/dev/null
	cmake --build $(FUZZ_BUILD) -j $(JOBS)

fuzz: fuzz-build
	fuzz/run_fuzzers.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

fuzz-smoke: fuzz-build
	fuzz/run_fuzzers.sh $(FUZZ_BUILD) $(FUZZ_SMOKE_SECONDS)

# The reader's article viewer against `less -S` on the same generated
# article, keys and 80 x 25 pseudo-terminal: bytes per key and latency.
# PAGER_BENCH_ROUNDS sets how many rounds (each program started afresh).
PAGER_BENCH_ROUNDS ?= 8

.PHONY: bench-pager

bench-pager: configure
	cmake --build $(BUILD) -j $(JOBS) --target pager_bench kelvo002
	$(BUILD)/bench/pager/pager_bench $(PAGER_BENCH_ROUNDS)

# The two programs for the browser: WebAssembly built with Debian's
# emscripten into $(WEB_BUILD)/site, ready for any static host. Its optimiser
# needs Debian's node modules; the font atlas comes from a native tool.
# `make test-web` runs the browser tests in headless Chromium, `make
# bench-web` measures the page (bytes, first screen, memory, idle).
WEB_BUILD ?= build-web
DEBIAN_NODE_MODULES ?= /usr/share/nodejs
WEB_TEST_ENV = KELVO_SITE=$(abspath $(WEB_BUILD))/site KELVO_BUILD=$(abspath $(BUILD))

.PHONY: web test-web bench-web

web: configure
	cmake --build $(BUILD) -j $(JOBS) --target make_font_atlas
	NODE_PATH=$(DEBIAN_NODE_MODULES) emcmake cmake -S web -B $(WEB_BUILD) \
	  -DKELVO_MAKE_FONT_ATLAS=$(abspath $(BUILD))/tools/font_atlas/make_font_atlas >/dev/null
	NODE_PATH=$(DEBIAN_NODE_MODULES) cmake --build $(WEB_BUILD) -j $(JOBS)

test-web: web
	cmake --build $(BUILD) -j $(JOBS) --target appform terminal_appform_run
	@for test in tests/web/*.test.mjs; do echo "== $$test"; $(WEB_TEST_ENV) node $$test || exit 1; done

bench-web: web
	$(WEB_TEST_ENV) node bench/web/web_bench.mjs
