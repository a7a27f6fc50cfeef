# Front door. `make test` installs what is missing, builds every configuration and runs every test.
JOBS ?= $(shell nproc)
export CMAKE_BUILD_PARALLEL_LEVEL := $(JOBS)
DEPS := scripts/install-deps.sh
FUZZ_SECONDS ?= 60
PREFIX ?= /usr/local

.PHONY: all build test test-native test-sanitize test-fuzz test-win32 test-web test-python test-sql test-release dist install bench fuzz run screenshot format clean web

all: build

build:
	@bash $(DEPS) build win32
	cmake --workflow --preset native-build
	cmake --workflow --preset win32-build

test: test-native test-sanitize test-fuzz test-win32 test-web test-python test-sql test-release

test-native:
	@bash $(DEPS) build
	cmake --workflow --preset native

test-sanitize:
	@bash $(DEPS) build
	cmake --workflow --preset sanitize

test-fuzz:
	@bash $(DEPS) fuzz
	cmake --workflow --preset fuzz

test-win32:
	@bash $(DEPS) build win32 wine browser browser-test
	cmake --workflow --preset win32

# The package and the page, beside the native tarvido-cli.
test-web: web
	@bash $(DEPS) build browser-test
	cmake --preset native
	cmake --build --preset native -j $(JOBS) --target tarvido-cli
	ctest --preset web

# The wheel in fresh virtual environments, beside the native tarvido-cli.
test-python:
	@bash $(DEPS) build python
	cmake --workflow --preset python

# The database extensions in a PostgreSQL 15 server that the tests start and stop themselves,
# in Debian's sqlite3 and in Python's sqlite3 module.
test-sql:
	@bash $(DEPS) build sql
	cmake --preset native
	cmake --build --preset native -j $(JOBS) --target tarvido_postgresql tarvido_sqlite tarvido-cli
	ctest --preset sql

# After test-win32, so that the zip is checked against the exe that the Wine tests ran.
test-release: dist
	@bash $(DEPS) build release
	cmake --workflow --preset release

# The offline page and the npm package: build/web/tarvido-VERSION.html and tarvido-VERSION.0.tgz.
web:
	@bash $(DEPS) web
	cmake --workflow --preset web-build

# The downloads: the Windows zip, the .debs of tarvido-cli and the database extensions, the
# page, the package, the wheel,
# SHA256SUMS.
dist:
	@bash $(DEPS) install win32 dist web python sql
	JOBS=$(JOBS) bash packaging/dist.sh

# tarvido-cli and its man page, libtarvido (tarvido.h, the shared and static libraries,
# tarvido.pc, the CMake package, tarvido.h(3)) into $(PREFIX) (DESTDIR is honoured), and the
# SQLite extension into $(PREFIX)/lib/sqlite3 where SQLite's headers are. No tests are built, so
# a C++20 compiler and CMake are all it needs. CMake gives the files their modes, but makes
# folders with the umask's: 022 gives everyone the way in.
install:
	@bash $(DEPS) install
	cmake --preset install
	cmake --build --preset install -j $(JOBS)
	umask 022 && cmake --install build/install --prefix "$(PREFIX)"

# The batch and CSV benchmarks run the native tarvido-cli, and the one in the Debian package
# beside it.
bench: web
	@bash $(DEPS) build bench dist python python-bench sql
	cmake --workflow --preset native-build
	SOURCE_DATE_EPOCH=$$(git log -1 --format=%ct 2>/dev/null || date +%s) JOBS=$(JOBS) bash packaging/deb-build.sh
	build/native/bin/logic_bench --benchmark_min_warmup_time=0.5 --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
	bash benchmarks/batch_bench.sh build/native/bin/tarvido-cli
	bash benchmarks/packaged_bench.sh build/native/bin/tarvido-cli build/deb/packages/tarvido-cli_*.deb
	bash benchmarks/csv_bench.sh build/native/batch 11 build/native/bin/tarvido-cli build/deb/bin/tarvido-cli
	node --expose-gc benchmarks/web_bench.mjs build/web/package/index.js build/native/bin/tarvido-cli
	bash tests/python/venvs.sh /usr/bin/python3 build/native/python/dist build/native/python/bench
	build/native/python/bench/site/bin/python benchmarks/python_bench.py
	bash benchmarks/sql_bench.sh build/native

fuzz:
	@bash $(DEPS) fuzz
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)
	mkdir -p build/fuzz/corpus build/fuzz/identifier_corpus build/fuzz/csv_corpus build/fuzz/csv_scan_corpus
	build/fuzz/bin/entry_fuzz -max_total_time=$(FUZZ_SECONDS) build/fuzz/corpus fuzz/corpus
	build/fuzz/bin/identifier_fuzz -max_total_time=$(FUZZ_SECONDS) build/fuzz/identifier_corpus fuzz/identifier_corpus
	build/fuzz/bin/csv_fuzz -max_total_time=$(FUZZ_SECONDS) build/fuzz/csv_corpus fuzz/csv_corpus
	build/fuzz/bin/csv_scan_fuzz -max_total_time=$(FUZZ_SECONDS) build/fuzz/csv_scan_corpus fuzz/csv_scan_corpus

# With no display, the window opens in a web browser (scripts/wine/run.sh).
run:
	@bash $(DEPS) win32 wine $(if $(DISPLAY),,browser)
	cmake --preset win32
	cmake --build --preset win32 -j $(JOBS) --target tarvido
	bash scripts/wine/run.sh build/win32/bin/tarvido.exe

screenshot:
	@bash $(DEPS) win32 screenshot
	cmake --preset win32
	cmake --build --preset win32 -j $(JOBS) --target tarvido
	bash scripts/wine/screenshot.sh build/win32/bin/tarvido.exe build/tarvido.png

format:
	clang-format -i $$(git ls-files '*.cpp' '*.hpp')

clean:
	rm -rf build dist
