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

test: test-release test-asan fuzz-smoke

clean:
	rm -rf $(BUILD) $(ASAN) $(FUZZ_BUILD)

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

# Many readers at once beside less -S: SESSIONS_PTYS in ptys and
# SESSIONS_SSH over a loopback OpenSSH server, each in a 16,384-line article.
SESSIONS_PTYS ?= 1000
SESSIONS_SSH  ?= 100

.PHONY: bench-sessions

bench-sessions: configure
	cmake --build $(BUILD) -j $(JOBS) --target sessions_bench kelvo002 appform
	$(BUILD)/bench/sessions/sessions_bench --ptys $(SESSIONS_PTYS) --ssh $(SESSIONS_SSH)
