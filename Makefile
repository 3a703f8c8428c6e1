# The two commands a newcomer needs: `make demo` and `make test`.
.PHONY: all build demo test test-default test-asan fuzz bench clean

PRESET ?= default
DEMO_DIR := build/$(PRESET)/demo

all: build

build:
	cmake --preset $(PRESET) >/dev/null
	cmake --build --preset $(PRESET)

# Runs the program in a fresh copy of the demo workspace, so the repository is never changed.
demo: build
	rm -rf $(DEMO_DIR) && cp -R examples/demo $(DEMO_DIR)
	cd $(DEMO_DIR) && PATH="$(CURDIR)/build/$(PRESET)/tools:$$PATH" ../setupcnv

test: test-default test-asan

test-default:
	cmake --preset default >/dev/null
	cmake --build --preset default
	ctest --preset default

test-asan:
	cmake --preset asan >/dev/null
	cmake --build --preset asan
	ctest --preset asan

bench: build
	build/default/bench/conversion_bench

clean:
	rm -rf build
