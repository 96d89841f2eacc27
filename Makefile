# The two commands of the README: `make run` and `make test`. Both install what a
# fresh Debian machine lacks, then build with CMake. `make check` is the everyday loop:
# the sanitizer build and ctest, nothing else.
JOBS ?= $(shell nproc)

.PHONY: all setup run build package check test tsan bench clean fuzz fuzz-build fuzz-smoke

all: build

setup:
	@bash tools/setup.sh

build: setup
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DMARDUN_TESTS=OFF
	cmake --build build -j $(JOBS)
	@bash tools/prepare_progdir.sh build

run: build
	./build/mardun $(ARGS)

# The Debian package build/mardun_<version>_<arch>.deb (install: sudo apt install ./build/mardun_*.deb).
package: build
	cd build && cpack

# The whole suite on a build with AddressSanitizer and UndefinedBehaviorSanitizer.
check:
	cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMARDUN_SANITIZE=ON
	cmake --build build-test -j $(JOBS)
	cd build-test && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

# The full gate: the suite as `make check` runs it, the clock thread under
# ThreadSanitizer and a short run of every fuzzer.
test: setup
	@$(MAKE) --no-print-directory check
	@$(MAKE) --no-print-directory tsan
	@$(MAKE) --no-print-directory fuzz-smoke

# The clock thread under ThreadSanitizer: every cell write and flush must be locked.
tsan: setup
	cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMARDUN_TSAN=ON
	cmake --build build-tsan --target mardun_tsan_tests -j $(JOBS)
	TSAN_OPTIONS=halt_on_error=1 ./build-tsan/mardun_tsan_tests

bench: setup
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DMARDUN_TESTS=OFF -DMARDUN_BENCH=ON
	cmake --build build-bench -j $(JOBS)
	./build-bench/mardun_bench

clean:
	rm -rf build build-test build-bench build-tsan build-fuzz

# ---------------------------------------------------------------------------------------
# Fuzzing: libFuzzer targets in fuzz/, built by clang++ with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-fuzz (the main build stays g++). `make test`
# replays every seed corpus and fuzzes each target FUZZ_SMOKE_SECONDS; `make fuzz`
# fuzzes each one FUZZ_SECONDS (one target: `make fuzz FUZZ_TARGETS=csv_quotes`).
# Warnings are not errors here: the g++ build is the one that gates them.
FUZZ_SECONDS ?= 600
FUZZ_SMOKE_SECONDS ?= 10
FUZZ_TARGETS ?=

fuzz-build: setup
	cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DMARDUN_FUZZ=ON -DMARDUN_TESTS=OFF -DMARDUN_WERROR=OFF
	cmake --build build-fuzz --target mardun_fuzzers -j $(JOBS)

fuzz-smoke: fuzz-build
	@bash fuzz/run_fuzzers.sh build-fuzz $(FUZZ_SMOKE_SECONDS) $(FUZZ_TARGETS)

fuzz: fuzz-build
	@bash fuzz/run_fuzzers.sh build-fuzz $(FUZZ_SECONDS) $(FUZZ_TARGETS)
