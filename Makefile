# The commands of the README: `make run` (VDT), `make run-vdtl`, `make run-vdtp`, `make run-vdtr`
# and `make test`. Each installs what the build needs first (scripts/install-deps), then
# configures and builds in its own folder.

JOBS ?= $(shell nproc)
CMAKE_COMMON = -S . -G "Unix Makefiles" -Wno-dev

.PHONY: deps build run run-vdtl run-vdtp run-vdtr test bench clean

deps:
	scripts/install-deps

build: deps
	cmake $(CMAKE_COMMON) -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVDT_BUILD_TESTS=OFF
	cmake --build build/release -j$(JOBS)

run: build
	scripts/run-vdt build/release

run-vdtl: build
	scripts/run-vdtl build/release

run-vdtp: build
	scripts/run-vdtp build/release

run-vdtr: build
	scripts/run-vdtr build/release

test: deps
	cmake $(CMAKE_COMMON) -B build/test -DCMAKE_BUILD_TYPE=Debug -DVDT_SANITIZE=ON
	cmake --build build/test -j$(JOBS)
	cd build/test && ctest --output-on-failure --timeout 300 -j$(JOBS)

bench: deps
	cmake $(CMAKE_COMMON) -B build/bench -DCMAKE_BUILD_TYPE=Release -DVDT_BUILD_BENCH=ON
	cmake --build build/bench -j$(JOBS) --target benchmarks
	scripts/run-benchmarks build/bench

clean:
	rm -rf build
