# The two commands of the README: `make run` and `make test`. Both install what a
# fresh Debian machine lacks, then build with CMake.
JOBS ?= $(shell nproc)

.PHONY: all setup run build test bench clean

all: build

setup:
	@bash tools/setup.sh

build: setup
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DMARDUN_TESTS=OFF
	cmake --build build -j $(JOBS)
	@bash tools/prepare_progdir.sh build

run: build
	./build/mardun $(ARGS)

# The whole suite runs on a build with AddressSanitizer and UndefinedBehaviorSanitizer.
test: setup
	cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMARDUN_SANITIZE=ON
	cmake --build build-test -j $(JOBS)
	cd build-test && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

bench: setup
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DMARDUN_TESTS=OFF -DMARDUN_BENCH=ON
	cmake --build build-bench -j $(JOBS)
	./build-bench/mardun_bench

clean:
	rm -rf build build-test build-bench
