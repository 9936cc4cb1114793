# Orrelin: the whole set-up is `make run` or `make test` on Debian 12.
# Each target first installs the Debian packages it needs (scripts/install-deps.sh).

SHELL := /bin/bash
MAKEFLAGS += --no-print-directory
.DEFAULT_GOAL := run
.PHONY: run test tsan bench fuzz build deb deps clean

BENCH_ARGS ?=
FUZZ_SECONDS ?= 120

# Build and start the program (build/); makes a sample data source when there is none, and
# points the profile at build/ for the about box's logo when it names no folder.
run:
	@scripts/check-display.sh
	@scripts/install-deps.sh run
	@scripts/build.sh build Release -DORRELIN_TESTS=OFF -DORRELIN_BENCH=OFF -- orrelin
	@scripts/sample-datasource.sh
	@scripts/logo-path.sh build
	@exec build/orrelin

# Build the program only.
build:
	@scripts/install-deps.sh run
	@scripts/build.sh build Release -DORRELIN_TESTS=OFF -DORRELIN_BENCH=OFF -- orrelin

# Build everything with the sanitizers (build-test/), the program alone without them for
# memcheck (build-valgrind/), and run all tests against a private
# PostgreSQL and a private MariaDB server, which are stopped again afterwards.
test:
	@scripts/install-deps.sh test
	@scripts/run-tests.sh

# Build the tests of the run's worker thread (run, cancel, exit during a run) with
# ThreadSanitizer (build-tsan/) and run them against the same private servers.
tsan:
	@scripts/install-deps.sh test
	@scripts/run-tests.sh tsan

# Build the benchmarks without sanitizers (build-bench/) and run them.
bench:
	@scripts/install-deps.sh bench
	@scripts/run-bench.sh $(BENCH_ARGS)

# Build the ".orv" reader's fuzz target with clang and libFuzzer (build-fuzz/) and run it on a
# copy of fuzz/corpus/orv for FUZZ_SECONDS; fails when it finds a crash, leak, hang or blow-up.
fuzz:
	@scripts/install-deps.sh fuzz
	@FUZZ_SECONDS=$(FUZZ_SECONDS) scripts/run-fuzz.sh

# Build the Debian package orrelin_<version>_<arch>.deb into build-deb/ (debian/, dpkg-buildpackage).
# Install it with `apt install ./build-deb/orrelin_*.deb`.
deb:
	@scripts/install-deps.sh deb
	@scripts/make-deb.sh build-deb

deps:
	@scripts/install-deps.sh all

clean:
	rm -rf build build-test build-valgrind build-tsan build-bench build-fuzz build-deb
