# Tunegrid: the two commands of the README, and a few helpers around them.
#   make run    install missing packages, configure, build, start Tunegrid
#   make test   the same set-up, then every test in a Release build and a sanitizer build
#   make bench  the benchmarks, as ratios against baselines measured in the same run, in one table
#   make package  the Debian package (CPack) in the Release build folder
#   make soak   half an hour of random use of the real window under Xvfb (not part of make test)
#   make fuzz   the fuzzers, FUZZ_SECONDS each (clang, address and undefined sanitizers)

JOBS        ?= 2
FUZZ_SECONDS ?= 60
BUILD       ?= build
ASAN_BUILD  ?= build-asan
CMAKE_FLAGS ?=
LAUNCHER    := $(shell command -v ccache >/dev/null 2>&1 && echo -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
# Paths below the checkout are hashed relative to it, so that a second clone elsewhere (CI's
# fresh one) reuses what the first compiled.
export CCACHE_BASEDIR ?= $(CURDIR)
export CCACHE_NOHASHDIR ?= 1

.PHONY: all deps build build-asan run test test-release test-asan bench package package-smoke fuzz format clean

all: build

deps:
	bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DTUNEGRID_WERROR=ON $(LAUNCHER) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j$(JOBS)

build-asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DTUNEGRID_WERROR=ON -DTUNEGRID_SANITIZE=ON \
	    -DTUNEGRID_BENCH=OFF $(LAUNCHER) $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD) -j$(JOBS)

run: build
	./$(BUILD)/src/tunegrid

test-release: build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

test-asan: build-asan
	cd $(ASAN_BUILD) && ctest --output-on-failure -j$(JOBS)

# The package is installed on this machine and its program started once under Xvfb.
package-smoke: package
	bash scripts/package-smoke.sh $(BUILD)

test: test-release test-asan package-smoke fuzz

fuzz: deps
	bash scripts/fuzz.sh $(FUZZ_SECONDS)

package: build
	rm -f $(BUILD)/tunegrid_*.deb
	cd $(BUILD) && cpack -G DEB

# Builds only what the benchmarks run, then prints their figures and one table of them all.
bench: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DTUNEGRID_WERROR=ON $(LAUNCHER) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j$(JOBS) --target benchmarks
	bash scripts/bench.sh $(BUILD)

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

# The same program as the short soak that `make test` runs, for SOAK_SECONDS.
SOAK_SECONDS ?= 1800
.PHONY: soak
soak: build
	cd $(BUILD) && TUNEGRID_SOAK_SECONDS=$(SOAK_SECONDS) QT_QPA_PLATFORM=xcb \
	    xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" ./tests/tst_soak

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) build-fuzz
