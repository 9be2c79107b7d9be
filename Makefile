# make run   installs what is missing, builds and starts the program
# make test  installs what is missing, builds and runs every test: the default
#            build's tests, the unit and widget tests again under AddressSanitizer
#            and UndefinedBehaviorSanitizer (build-sanitize/), and a short run of
#            every fuzzer (build-fuzz/, the same inputs on every run); warnings are errors,
#            every source file must be in the style of .clang-format, and clang-tidy
#            must find nothing (.clang-tidy)
# make check the quick run while working: builds and runs the unit and widget tests
# make format  applies .clang-format; make lint  checks the style and runs clang-tidy
# make sanitize-test   only the sanitizer step; make fuzz-smoke  only the fuzzers' short run
# make fuzz FUZZ_SECONDS=600   the long run: every fuzzer FUZZ_SECONDS long, one after
#            the other; what it finds is kept in build-fuzz/artifacts/ (fuzz/README.md)
# make run and make install build and install only what the program needs
# (scripts/packages.txt); the tests' packages (scripts/packages-test.txt) come
# with make test and make check.
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 600
# The test command's builds: tests and benchmarks on, warnings as errors.
TEST_BUILD = -DPALQUIN_BUILD_TESTS=ON -DPALQUIN_BUILD_BENCH=ON -DPALQUIN_WERROR=ON

.PHONY: format lint run test check deps test-deps build test-build bench clean sanitize-build sanitize-test fuzz-build fuzz-smoke fuzz

run: build
	./build/bin/palquin

test: test-build
	bash scripts/lint.sh check-format
	bash scripts/lint.sh tidy build
	ctest --preset default -j $(JOBS)
	$(MAKE) --no-print-directory sanitize-test
	$(MAKE) --no-print-directory fuzz-smoke

check: test-build
	ctest --preset default -L 'unit|gui' -j $(JOBS)

format:
	bash scripts/lint.sh format

lint: test-build
	bash scripts/lint.sh check-format
	bash scripts/lint.sh tidy build

deps:
	bash scripts/install-deps.sh

test-deps:
	bash scripts/install-deps.sh --test

build: deps
	cmake --preset default -DPALQUIN_BUILD_TESTS=OFF -DPALQUIN_BUILD_BENCH=OFF -DPALQUIN_WERROR=OFF
	cmake --build --preset default -j $(JOBS)

test-build: test-deps
	cmake --preset default $(TEST_BUILD)
	cmake --build --preset default -j $(JOBS)

bench: test-build
	bash bench/run.sh

sanitize-build: test-deps
	cmake --preset sanitize -DPALQUIN_WERROR=ON
	cmake --build --preset sanitize -j $(JOBS)

sanitize-test: sanitize-build
	ctest --preset sanitize -j $(JOBS)

fuzz-build: test-deps
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)

fuzz-smoke: fuzz-build
	bash fuzz/run.sh smoke

fuzz: fuzz-build
	bash fuzz/run.sh $(FUZZ_SECONDS)

clean:
	rm -rf build build-sanitize build-fuzz

# make install PREFIX=folder  builds and installs the program into a folder of
# its own: the program at its top (date.ini is made beside it), README.md and
# LICENSE, the launcher entry in share/applications, the icons in
# share/icons/hicolor, the metainfo in share/metainfo and the manual pages
# in share/man. `palquin --install-desktop` then puts it into the menu.
ifneq ($(filter install,$(MAKECMDGOALS)),)
ifeq ($(strip $(PREFIX)),)
$(error usage: make install PREFIX=folder, for example PREFIX=$$HOME/.local/share/palquin)
endif
endif
.PHONY: install
install: build
	cmake --install build --strip --prefix "$(PREFIX)"
