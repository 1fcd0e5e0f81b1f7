# The two commands of a new machine: `make run` and `make test`.
JOBS ?= $(shell nproc)
FRAMES ?= 2440
CAPTURE ?= $(CURDIR)/build/last-frame.bmp

.PHONY: all deps build build-test run test test-quick bench fuzz clean

all: build

deps:
	@scripts/install-deps.sh

# Only the program and the world tool: the tests are built by `make test`.
build: deps
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
	cmake --build build -j $(JOBS) --target kovjets kovdata kovconfig

# Builds, writes the demo world into build/world and starts the game on it: with a display,
# the start-up movies and then the menus; without one, the first training mission (/G311)
# flies the demo flight script headless for $(FRAMES) idle passes of 20 ms each and the last
# frame is captured.
run: build
	build/tools/kovdata/kovdata build/world
	cp -f build/kovjets build/tools/kovconfig/kovconfig build/world/
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	  build/world/kovjets --root build/world; \
	else \
	  echo "No display: running headless for $(FRAMES) frames"; \
	  rm -f $(CAPTURE); \
	  build/world/kovjets --root build/world --input build/world/Scripts/takeoff.kis --seed 1 --step-ms 20 \
	    --frames $(FRAMES) --capture $(CAPTURE) /G311 && \
	  if [ -f $(CAPTURE) ]; then echo "Last frame written to $(CAPTURE)"; fi; \
	fi

# Debug build with AddressSanitizer and UndefinedBehaviorSanitizer at -O1; any report fails.
# `make test` runs every test (CI runs it); `make test-quick` leaves out the end-to-end flights
# (label e2e), for the loop of editing and running. TESTS=<label> runs one subsystem's tests.
SANITIZER_ENV = ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
TESTS ?=
build-test: deps
	cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DKOV_SANITIZE=ON
	cmake --build build-test -j $(JOBS)

test: build-test
	cd build-test && $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS) $(if $(TESTS),-L '$(TESTS)')

test-quick: build-test
	cd build-test && $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS) -LE e2e $(if $(TESTS),-L '$(TESTS)')

bench: deps
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DKOV_BENCH=ON
	cmake --build build-bench -j $(JOBS)
	@for b in $$(find build-bench/bench -type f -executable -name '*_bench' | sort); do echo "== $$b"; $$b; done

# libFuzzer campaign (clang): every target in fuzz/targets for FUZZ_SECONDS each (FUZZ_RUNS
# executions at most when set), FUZZ_JOBS at a time; FUZZ_TARGETS names a few. Findings are
# saved in fuzz/reproducers/<target>/.
FUZZ_SECONDS ?= 120
FUZZ_JOBS ?= 4
FUZZ_RUNS ?=
FUZZ_TARGETS ?=
fuzz:
	@scripts/install-deps.sh fuzz
	cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DKOV_FUZZ=ON
	cmake --build build-fuzz -j $(JOBS) --target kov_fuzzers
	FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_JOBS=$(FUZZ_JOBS) FUZZ_RUNS=$(FUZZ_RUNS) fuzz/run.sh $(FUZZ_TARGETS)

clean:
	rm -rf build build-test build-bench build-fuzz

# The demo aircraft flown headless through their performance tables (tests/flightcheck),
# each figure beside its class's.
.PHONY: flightcheck
flightcheck: deps
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
	cmake --build build -j $(JOBS) --target flightcheck
	build/tests/flightcheck/flightcheck
