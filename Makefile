# make run   installs what is missing, builds and starts the program
# make test  installs what is missing, builds and runs every test
JOBS ?= $(shell nproc)

.PHONY: run test deps build bench clean

run: build
	./build/bin/palquin

test: build
	ctest --preset default -j $(JOBS)

deps:
	bash scripts/install-deps.sh

build: deps
	cmake --preset default
	cmake --build --preset default -j $(JOBS)

bench: build
	bash bench/run.sh

clean:
	rm -rf build build-sanitize build-fuzz
