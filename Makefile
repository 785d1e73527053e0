# Front door: `make test` builds everything with warnings as errors and runs
# every test, then does the same under address + undefined sanitizers.
JOBS   ?= $(shell nproc)
BUILD  ?= build
ASAN   ?= build-asan

.PHONY: all deps build test test-release test-asan clean

all: build

deps:
	@bash tools/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DKELVO_WERROR=ON >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

test-release: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-asan: deps
	cmake -S . -B $(ASAN) -DKELVO_WERROR=ON -DKELVO_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
	cmake --build $(ASAN) -j $(JOBS)
	ctest --test-dir $(ASAN) --output-on-failure -j $(JOBS)

test: test-release test-asan

clean:
	rm -rf $(BUILD) $(ASAN)
