# The two commands of the project: `make demo` and `make test`.
# Each installs what is missing (Debian), configures, builds and runs.

JOBS ?= $(shell nproc)
PRESETS := native asan win32 win64
DEMO_DIR := build/native/demo

.PHONY: all deps demo test $(addprefix build-,$(PRESETS)) $(addprefix test-,$(PRESETS)) clean

all: demo

deps:
	@sh scripts/install-deps.sh

build-%: deps
	cmake --preset $* >/dev/null
	cmake --build --preset $* -j$(JOBS)

test-%: build-%
	ctest --preset $* -j$(JOBS)

test: deps
	@set -e; for p in $(PRESETS); do \
	  echo "=== preset $$p ==="; \
	  $(MAKE) --no-print-directory test-$$p; \
	done
	@echo "All presets passed: $(PRESETS)"

demo: build-native
	sh scripts/demo.sh build/native $(DEMO_DIR)

clean:
	rm -rf build
