# The two commands of the project: `make demo` and `make test`.
# Each installs what is missing (Debian), configures, builds and runs.

JOBS ?= $(shell nproc)
PRESETS := native asan win32 win64
DEMO_DIR := build/native/demo

.PHONY: all deps demo test fuzz $(addprefix build-,$(PRESETS)) $(addprefix test-,$(PRESETS)) clean

all: demo

deps:
	@sh scripts/install-deps.sh

# Static pattern rules: make never applies an implicit rule to a phony target.
$(addprefix build-,$(PRESETS)): build-%: deps
	cmake --preset $* >/dev/null
	cmake --build --preset $* -j$(JOBS)

$(addprefix test-,$(PRESETS)): test-%: build-%
	ctest --preset $* -j$(JOBS)

test: deps
	@set -e; for p in $(PRESETS); do \
	  echo "=== preset $$p ==="; \
	  $(MAKE) --no-print-directory test-$$p; \
	done
	@echo "All presets passed: $(PRESETS)"

demo: build-native
	sh scripts/demo.sh build/native $(DEMO_DIR)

# Runs every fuzz target for FUZZ_SECONDS (default 60) each, starting from
# its stored corpus; new inputs collect under build/fuzz/corpus-work.
FUZZ_SECONDS ?= 60
fuzz: deps
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz --target fuzz_all -j$(JOBS)
	@set -e; for t in $$(ls fuzz/corpus); do \
	  mkdir -p build/fuzz/corpus-work/$$t; \
	  echo "=== $$t for $(FUZZ_SECONDS) s ==="; \
	  build/fuzz/fuzz/$$t -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	    build/fuzz/corpus-work/$$t fuzz/corpus/$$t 2>&1 | tail -n 12; \
	done

clean:
	rm -rf build
