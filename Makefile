# Front door: `make test` builds everything with warnings as errors and runs
# every test, then does the same under address + undefined sanitizers, then
# gives each fuzz target a few seconds, then builds the Debian package and
# checks it, then runs the web pages' tests in headless Chromium (and a smoke
# suite in Firefox ESR and WebKit). `make run`, `make appform` and `make
# install` need only a compiler and CMake, and build only the programs.
JOBS     ?= $(shell nproc)
BUILD    ?= build
ASAN     ?= build-asan
PROGRAMS ?= build-programs
PACKAGE  ?= build-package
PREFIX   ?= /usr/local

.PHONY: all deps configure build programs test test-release test-asan run appform install package package-test clean

all: build

# What a task needs installed: tools/install-deps.sh names the packages.
deps:
	@bash tools/install-deps.sh
deps-%:
	@bash tools/install-deps.sh $(subst +, ,$*)

# The tests' build is the shipped programs' configuration (Release, as
# `make programs` and `make install` build them), so a warning only the
# optimiser finds there fails here too.
configure: deps-build+test
	cmake -S . -B $(BUILD) -DKELVO_WERROR=ON -DCMAKE_BUILD_TYPE=Release >/dev/null

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The programs alone, optimised: for running and installing. Quiet, so that
# the screen comes up on a clean terminal; errors and warnings still show.
programs: deps-build
	@cmake -S . -B $(PROGRAMS) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
	  -DCMAKE_INSTALL_PREFIX=$(PREFIX) >/dev/null
	@cmake --build $(PROGRAMS) -j $(JOBS) >/dev/null

# The reader on the bundled sample issue.
run: programs
	@$(PROGRAMS)/reader/kelvo002 sample-issue

# The application form, writing its file into a scratch folder.
appform: programs
	@mkdir -p scratch/appform && cd scratch/appform && ../../$(PROGRAMS)/appform/appform

# Stripped programs, man pages and the sample issue under PREFIX (and DESTDIR).
install: programs
	cmake --install $(PROGRAMS) --strip

# Tests that mostly wait (the idle reader behind the balancer holds still for
# two minutes; a flood's minute at the balancer runs out) run in the
# background beside the rest: `make test` collects them at its end,
# `make test-release` or `make test-asan` alone at its own. A ctest regex.
WAITING_TESTS = ForTwoMinutes|WithinAMinuteOfStopping
WAITING = tools/waiting-tests.sh

test-release: build
	$(WAITING) start $(BUILD) '$(WAITING_TESTS)'
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -E '$(WAITING_TESTS)'
	$(if $(COLLECT_AT_END),,$(WAITING) wait $(BUILD))

test-asan: deps-build+test
	cmake -S . -B $(ASAN) -DKELVO_WERROR=ON -DKELVO_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
	cmake --build $(ASAN) -j $(JOBS)
	$(WAITING) start $(ASAN) '$(WAITING_TESTS)'
	ctest --test-dir $(ASAN) --output-on-failure -j $(JOBS) -E '$(WAITING_TESTS)'
	$(if $(COLLECT_AT_END),,$(WAITING) wait $(ASAN))

test: COLLECT_AT_END = yes
test: test-release test-asan fuzz-smoke package-test test-web
	$(WAITING) wait $(BUILD)
	$(WAITING) wait $(ASAN)

# The Debian package, built from a copy of the tree in $(PACKAGE)/.
package: deps-package
	@tools/build-package.sh $(PACKAGE) $(JOBS)

# The Debian package built from a copy of the tree, checked with lintian,
# unpacked into a scratch root and its reader run there in a pseudo-terminal.
package-test: build deps-package
	tests/package/package_test.sh $(BUILD) $(PACKAGE) $(JOBS)

clean:
	rm -rf $(BUILD) $(ASAN) $(FUZZ_BUILD) $(PROGRAMS) $(PACKAGE) $(WEB_BUILD)

# Fuzzing: libFuzzer targets built with clang under address + undefined
# sanitizers. `make fuzz` runs each FUZZ_SECONDS; `make fuzz-smoke` a few
# seconds each, for CI.
FUZZ_BUILD   ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_SMOKE_SECONDS ?= 5

.PHONY: fuzz-build fuzz fuzz-smoke

fuzz-build: deps-fuzz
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

bench-pager: configure deps-bench
	cmake --build $(BUILD) -j $(JOBS) --target pager_bench kelvo002
	$(BUILD)/bench/pager/pager_bench $(PAGER_BENCH_ROUNDS)

# The reader's work per key against less's, counted in instructions by
# valgrind's callgrind (the same keys, article and pty): see the bench's
# opening comment. INSTRUCTIONS_BENCH_FLAGS passes it options (--functions
# Down lists where a Down's instructions go).
INSTRUCTIONS_BENCH_FLAGS ?=

.PHONY: bench-instructions

bench-instructions: configure deps-bench
	cmake --build $(BUILD) -j $(JOBS) --target instructions_bench kelvo002
	$(BUILD)/bench/instructions/instructions_bench --jobs $(JOBS) $(INSTRUCTIONS_BENCH_FLAGS)

# The reader's menu in eight real terminals under Xvfb, driven by real keys:
# shots of the light bar on items 1 and 3, its colours and their contrast.
# Needs the terminals installed; not part of `make test`.
.PHONY: terminal-pictures

terminal-pictures: configure
	cmake --build $(BUILD) -j $(JOBS) --target kelvo002 appform
	cd tools/terminal_pictures && python3 -m unittest -q light_bar_test
	python3 tools/terminal_pictures/terminal_pictures.py --build $(BUILD)

# The two programs for the browser: WebAssembly built with Debian's
# emscripten into $(WEB_BUILD)/site, ready for any static host. Its optimiser
# needs Debian's node modules; the font atlas comes from a native tool.
# `make test-web` runs the browser tests in headless Chromium and a smoke
# suite in Firefox ESR and WebKit, `make bench-web` measures both pages
# beside a control page, all served by the shipped nginx block (bytes, first
# screen, the throttled link, idle, memory), `make bench-web-nginx` a first
# visit's requests from that block.
WEB_BUILD ?= build-web
DEBIAN_NODE_MODULES ?= /usr/share/nodejs
WEB_TEST_ENV = KELVO_SITE=$(abspath $(WEB_BUILD))/site KELVO_TEST_PROGRAMS=$(abspath $(WEB_BUILD))/test-programs \
  KELVO_BUILD=$(abspath $(BUILD))

.PHONY: web web-worker test-web bench-web bench-web-nginx

web: deps-web configure
	cmake --build $(BUILD) -j $(JOBS) --target make_font_atlas make_site_icon
	NODE_PATH=$(DEBIAN_NODE_MODULES) emcmake cmake -S web -B $(WEB_BUILD) \
	  -DKELVO_MAKE_FONT_ATLAS=$(abspath $(BUILD))/tools/font_atlas/make_font_atlas \
	  -DKELVO_MAKE_SITE_ICON=$(abspath $(BUILD))/tools/site_icon/make_site_icon >/dev/null
	NODE_PATH=$(DEBIAN_NODE_MODULES) cmake --build $(WEB_BUILD) -j $(JOBS)

# The service worker made again for a built site whose files were changed
# in place (new articles), and every file's NAME.gz written afresh:
# SITE=folder, by default the build's own.
SITE ?= $(WEB_BUILD)/site
web-worker:
	NODE_PATH=$(DEBIAN_NODE_MODULES) cmake -DSITE=$(abspath $(SITE)) -DTEMPLATE=$(abspath web/page/service-worker.js.in) \
	  -DOUTPUT=$(abspath $(SITE))/service-worker.js -DTERSER=$$(command -v terser) -P web/service_worker.cmake
	cmake -DSITE=$(abspath $(SITE)) -P web/compress_site.cmake

# A suite whose failed test leaves a browser or server open would keep node
# alive: each file is stopped after this many seconds (the longest takes
# under a minute).
WEB_TEST_TIMEOUT ?= 600
test-web: web
	cmake --build $(BUILD) -j $(JOBS) --target appform kelvo002 terminal_appform_run terminal_screens
	@for test in tests/web/*.test.mjs; do echo "== $$test"; \
	  $(WEB_TEST_ENV) timeout -k 10 $(WEB_TEST_TIMEOUT) node $$test || { status=$$?; \
	    [ $$status -ne 124 ] || echo "$$test: still running after $(WEB_TEST_TIMEOUT) s, stopped"; exit 1; }; done

bench-web: web
	$(WEB_TEST_ENV) node bench/web/web_bench.mjs

# A first visit to each page from the shipped nginx block (a private nginx
# on loopback, over HTTPS): every request, by file, with its bytes.
bench-web-nginx: web
	$(WEB_TEST_ENV) node bench/web/nginx_visit_bench.mjs

# Many readers at once beside less -S: SESSIONS_PTYS in ptys and
# SESSIONS_SSH over a loopback OpenSSH server, each in a 16,384-line article.
SESSIONS_PTYS ?= 1000
SESSIONS_SSH  ?= 100

.PHONY: bench-sessions

bench-sessions: configure deps-bench
	cmake --build $(BUILD) -j $(JOBS) --target sessions_bench kelvo002 appform
	$(BUILD)/bench/sessions/sessions_bench --ptys $(SESSIONS_PTYS) --ssh $(SESSIONS_SSH)

# Readers through HAProxy (serve/haproxy.cfg, three loopback hosts) beside
# readers straight to one sshd: BALANCER_LOGINS at once each way, a round of
# each BALANCER_ROUNDS times; logins per second, Down latency, the
# balancer's memory per connection.
BALANCER_LOGINS ?= 100
BALANCER_ROUNDS ?= 3

.PHONY: bench-balancer

bench-balancer: configure
	cmake --build $(BUILD) -j $(JOBS) --target balancer_bench kelvo002 appform
	$(BUILD)/bench/sessions/balancer_bench --logins $(BALANCER_LOGINS) --rounds $(BALANCER_ROUNDS)
