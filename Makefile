# The two commands of the project: `make demo` and `make test`.
# Each installs what is missing (Debian), configures, builds and runs.

JOBS ?= $(shell nproc)
PRESETS := native asan win32 win64
# The release builds: only what is shipped (see packaging/release.txt).
RELEASE_PRESETS := release-win32 release-win64
DEMO_DIR := build/native/demo

.PHONY: all deps demo web test fuzz dist test-dist $(addprefix build-,$(PRESETS) $(RELEASE_PRESETS)) \
	$(addprefix test-,$(PRESETS)) clean

all: demo

deps:
	@sh scripts/install-deps.sh

# Static pattern rules: make never applies an implicit rule to a phony target.
$(addprefix build-,$(PRESETS) $(RELEASE_PRESETS)): build-%: deps
	cmake --preset $* >/dev/null
	cmake --build --preset $* -j$(JOBS)

$(addprefix test-,$(PRESETS)): test-%: build-%
	ctest --preset $* -j$(JOBS)

test: deps
	@set -e; for p in $(PRESETS); do \
	  echo "=== preset $$p ==="; \
	  $(MAKE) --no-print-directory test-$$p; \
	done
	@echo "=== the release ==="
	@$(MAKE) --no-print-directory test-dist
	@echo "All presets passed: $(PRESETS); the release passed its tests"

# The release under build/dist: the setup program, the zip, the developer
# kit, the debug information and SHA256SUMS.
dist: $(addprefix build-,$(RELEASE_PRESETS))
	sh packaging/make-dist.sh build/release-win32/packaging/stage build/release-win64/packaging/stage build/dist

# Installs and uninstalls the release under Wine in fresh prefixes; compares
# the binaries with those of the win32 and win64 test builds where they exist.
test-dist: dist
	bash packaging/tests/dist_test.sh build/dist build/dist-test build

demo: build-native
	sh scripts/demo.sh build/native $(DEMO_DIR)

# Serves the demo client (written first if needed) with orvane-serve; the
# URL to open is printed. WEB_LISTEN=HOST:PORT to listen elsewhere.
WEB_LISTEN ?= 127.0.0.1:8080
web: build-native
	@[ -f $(DEMO_DIR)/client/radarcol.mul ] || build/native/tools/orvane-mkclient $(DEMO_DIR)/client
	build/native/web/orvane-serve --client $(DEMO_DIR)/client --listen $(WEB_LISTEN)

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
