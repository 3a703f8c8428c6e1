# The two commands a newcomer needs: `make demo` and `make test`.
.PHONY: all build demo test test-default test-asan test-fuzz fuzz tidy bench install package \
	clean readme-examples deps-demo deps-build deps-test deps-package

PRESET ?= default
# The demo has a build of its own: the program and the tools, without the tests and the
# benchmarks, so that it needs only cmake, a compiler, make and the ncurses headers.
DEMO_BUILD := build/demo
DEMO_DIR := $(DEMO_BUILD)/workspace
PREFIX ?= /usr/local

all: build

# What a fresh Debian machine lacks is installed when run as root; otherwise the one
# apt-get command that installs it is printed.
deps-demo deps-build deps-test deps-package:
	@sh tools/deps.sh $(@:deps-%=%)

build: deps-build
	cmake --preset $(PRESET) >/dev/null
	cmake --build --preset $(PRESET)

# Runs the program in a fresh copy of the demo workspace, so the repository is never changed.
demo: deps-demo
	cmake --preset demo >/dev/null
	cmake --build --preset demo
	rm -rf $(DEMO_DIR) && cp -R examples/demo $(DEMO_DIR)
	cd $(DEMO_DIR) && PATH="$(CURDIR)/$(DEMO_BUILD)/tools:$$PATH" ../setupcnv

test: test-default test-asan test-fuzz

# ctest, then the tests it skipped with the reason each gave (ctest's summary
# names them only); ctest's exit status is kept.
ctest_with_skips = ctest --preset $(1); status=$$?; sh tests/support/skipped_tests.sh build/$(1); exit $$status

test-default: deps-test
	cmake --preset default >/dev/null
	cmake --build --preset default
	$(call ctest_with_skips,default)

test-asan: deps-test
	cmake --preset asan >/dev/null
	cmake --build --preset asan
	$(call ctest_with_skips,asan)

# Builds the whole tree with clang and runs a short, repeatable pass of each fuzz target.
test-fuzz: deps-test
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz
	$(call ctest_with_skips,fuzz)

# Every fuzz target at once for FUZZ_SECONDS each; what they find that is new
# is merged into tests/fuzz/corpus.
FUZZ_SECONDS ?= 600
fuzz: deps-test
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz
	tests/fuzz/run_fuzz.sh build/fuzz $(FUZZ_SECONDS)

# clang-tidy over src/, tools/, tests/ and bench/ with the checks in .clang-tidy; any finding fails.
tidy:
	cmake --preset default >/dev/null
	ctest --preset default -R '^clang_tidy$$'

# The README's first screen and example session, written again from the program's output
# after a change to what it prints; review the result with git diff README.md.
readme-examples: build
	SETUPCNV_UPDATE_README=1 build/default/tests/docs_tests --gtest_filter='ReadmeExample*'

bench: build
	build/default/bench/conversion_bench

# The three tools, their man pages, the README and the demo workspace under $(PREFIX).
install: build
	cmake --install build/$(PRESET) --prefix "$(PREFIX)"

# A Debian package of the same, in build/$(PRESET)/packages.
package: deps-package build
	cd build/$(PRESET) && cpack -G DEB

clean:
	rm -rf build
