# The front door: `make test` and `make demo` work on a fresh Debian 12 machine.
PRESET ?= dev
BUILD_DIR := build/$(PRESET)
JOBS ?= $(shell nproc)
# The ThreadSanitizer build runs a program of its own (the icon maker) while it builds.
ifeq ($(PRESET),tsan)
export TSAN_OPTIONS ?= halt_on_error=1 second_deadlock_stack=1 suppressions=$(CURDIR)/tests/tsan.supp
endif

.PHONY: all deps build test fuzz demo package format format-check clean

all: build

deps:
	@scripts/install-deps

build: deps
	@cmake --preset $(PRESET) >/dev/null
	@cmake --build --preset $(PRESET) -j $(JOBS)
	@for exe in tablemill tablemill-cli; do \
	  if [ -x $(BUILD_DIR)/$$exe ]; then ln -sf $(PRESET)/$$exe build/$$exe; fi; \
	done

test: build
	@ctest --preset $(PRESET) -j $(JOBS)

# Short libFuzzer runs over the kept corpus (FUZZ_SECONDS per target, default 60).
fuzz: deps
	@scripts/fuzz

demo: build
	@scripts/demo

# The Debian package build/tablemill_<version>_amd64.deb (cmake/Package.cmake). Check it with
# scripts/package-lint and scripts/package-test.
package:
	@scripts/install-deps package
	@cmake --preset package >/dev/null
	@cmake --build --preset package -j $(JOBS)
	@cpack --preset package

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

format-check:
	@git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

clean:
	rm -rf build
