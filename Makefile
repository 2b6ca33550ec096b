# The front door. `make run` and `make test` each install what is missing, configure, build (`make
# run` only the player and what its scene needs, `make test` everything), and then run the player on
# the default sample or the tests.
BUILD ?= build
JOBS ?= $(shell nproc)
ROOT ?=
SCENE ?= /Samples/Hello/hello.t7
FRAMES ?= 90
SHOT ?= $(BUILD)/screenshot.png
ARGS ?=
BENCH_REPETITIONS ?= 9

.PHONY: all bootstrap configure build device run test bench sanitize sanitize-threads fuzz-scripts clean

all: build

# A fresh build says what it is doing before the build's own progress shows: the check of the
# packages (quiet when all are there) and the configure step, which take a while on a busy machine.
bootstrap:
	@[ -f $(BUILD)/build.ninja ] || echo "Checking the Debian packages the build needs (scripts/bootstrap)"
	@scripts/bootstrap

configure: bootstrap
	@[ -f $(BUILD)/build.ninja ] || { echo "Configuring the build in $(BUILD)/ (cmake, the first time only)" && \
	  cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null; }

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# What `make run` builds: the player and the libraries it loads, not the tests, benchmarks and
# fuzzers. Of the plug-ins this tree builds (PLUGINS), a run loads each "NAME.dll" that ARGS names
# (`--service PictoriumService.dll`), that the scene file names (a Today window's "Extended String";
# the file's UTF-16 text is read with its zero bytes dropped) or that the device's registry names
# (the Today items it lists); the album service brings the programs it starts.
PLUGINS = PictoriumService TodayTestItem
SCENE_FILE = $(SOURCE_ROOT)/$(subst \,/,$(SCENE))
NAMED_LIBRARIES = $(notdir $(subst \,/,$(filter %.dll,$(ARGS)))) \
	$(shell cat '$(SCENE_FILE)' '$(SOURCE_ROOT)/registry.reg' 2>/dev/null | tr -d '\000' | grep -o '[A-Za-z0-9_]*\.dll')
RUN_PLUGINS = $(filter $(PLUGINS),$(basename $(NAMED_LIBRARIES)))
RUN_TARGETS = $(strip tessel7-player $(sort $(RUN_PLUGINS)) $(if $(filter PictoriumService,$(RUN_PLUGINS)),Scoutling QuenroAlbum))

# The device a run plays: ROOT when given, else RUN_DEVICE, a copy of the sample device under the
# build folder, made afresh whenever a file or folder of samples/device changes. What a run writes
# at its root (the registry, the table of windows, the named mutexes, the album's media list and
# picture cache) so stays out of the sources, and a run finds the sample as committed. (Names with
# blanks are left out of the prerequisites, which make can't take: the sources have none.)
SAMPLE_DEVICE = samples/device
RUN_DEVICE = $(BUILD)/device
SOURCE_ROOT = $(or $(ROOT),$(SAMPLE_DEVICE))
RUN_ROOT = $(or $(ROOT),$(RUN_DEVICE))

$(RUN_DEVICE)/.copied: $(shell find $(SAMPLE_DEVICE) ! -path '* *' 2>/dev/null)
	@rm -rf $(RUN_DEVICE) && mkdir -p $(BUILD) && cp -R $(SAMPLE_DEVICE) $(RUN_DEVICE) && touch $@

device: $(RUN_DEVICE)/.copied

# Builds what it needs, plays the scene (a device path under the device root: ROOT, else the copy of
# the sample device; the Hello sample by default) for FRAMES frames and keeps the last one as SHOT;
# ARGS are further options of the player ("--service PictoriumService.dll").
run: configure $(if $(ROOT),,device)
	@cmake --build $(BUILD) -j $(JOBS) --target $(RUN_TARGETS)
	$(BUILD)/bin/tessel7-player --root $(RUN_ROOT) --frames $(FRAMES) --screenshot $(FRAMES):$(SHOT) $(ARGS) $(SCENE)
	@echo "The last frame is in $(SHOT)"

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300

# Builds, then runs every benchmark program BENCH_REPETITIONS times over, the repetitions of its
# benchmarks shuffled together so that an engine path and its floor share the machine's spells of
# load (the console shows each benchmark's mean, median and spread; every repetition goes to
# $(BUILD)/bench-results), and ends with the table of each engine path against its floor
# (bench/pairs.tsv, read by scripts/bench-table). Exits 0 whatever the ratios: these machines are
# noisy.
bench: build
	@rm -rf $(BUILD)/bench-results && mkdir -p $(BUILD)/bench-results
	@for b in $$(cat $(BUILD)/bench-programs.txt); do \
	  echo "== $$b"; \
	  $$b --benchmark_repetitions=$(BENCH_REPETITIONS) --benchmark_enable_random_interleaving=true \
	    --benchmark_display_aggregates_only=true \
	    --benchmark_out=$(BUILD)/bench-results/$${b##*/}.json --benchmark_out_format=json || echo "== $$b failed"; \
	done
	@echo; scripts/bench-table bench/pairs.tsv $(BUILD)/bench-results/*.json

# The sanitizer runs, each in a build folder of its own and not part of `make test` (they take
# several times as long). Every report is fatal: a test that draws one fails. `sanitize` runs the
# whole suite under AddressSanitizer (with its leak check) and UndefinedBehaviorSanitizer;
# scripts/lsan.supp lets through only the leaks of Mesa and fontconfig themselves. Mesa's EGL
# library and its software driver are preloaded so that they stay mapped to the end: unloaded at
# exit, they leave their blocks unreachable and their frames nameless, past any suppression (the
# runtime then cannot come first among the libraries, hence verify_asan_link_order=0). The fuzz tests are left out: their targets
# are built with clang's sanitizer runtime, which cannot share a process with this build's
# libraries, and they run under AddressSanitizer and UndefinedBehaviorSanitizer in `make test`
# already. `sanitize-threads` runs the platform, foundation, script, list and album tests under
# ThreadSanitizer (scripts/tsan.supp lets through only Mesa's driver).
SANITIZE_BUILD ?= build-sanitize
THREADS_BUILD ?= build-sanitize-threads
MESA_LIBS = $(wildcard /usr/lib/$(shell gcc -print-multiarch)/libEGL_mesa.so.0 /usr/lib/$(shell gcc -print-multiarch)/dri/swrast_dri.so)
SANITIZER_ENV = ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:check_initialization_order=1:verify_asan_link_order=0 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp:print_suppressions=0 \
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$(CURDIR)/scripts/tsan.supp

sanitize: bootstrap
	@$(call sanitizer-build,$(SANITIZE_BUILD),address$(,)undefined)
	@cd $(SANITIZE_BUILD) && LD_PRELOAD="$(MESA_LIBS)" $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS) --timeout 600 -LE fuzz

# The script fuzzer (tests/bindings/fuzz) under AddressSanitizer, its leak check and
# UndefinedBehaviorSanitizer, for SECONDS seconds from a random seed (or SEED=N to run one again).
# It prints the seed first and, at the end, the cases and statements it ran; a finding stops it with
# the case's lines in $(SANITIZE_BUILD)/script_fuzzer.log, which REPLAY=that-file runs again.
SECONDS ?= 600
fuzz-scripts: bootstrap
	@$(call sanitizer-build,$(SANITIZE_BUILD),address$(,)undefined,--target script_fuzzer)
	@cd $(SANITIZE_BUILD) && LD_PRELOAD="$(MESA_LIBS)" $(SANITIZER_ENV) bin/script_fuzzer $(if $(REPLAY),\
	  --replay $(abspath $(REPLAY)),--seed $(or $(SEED),$(shell od -An -N4 -tu4 /dev/urandom)) --seconds $(SECONDS) \
	  --log $(abspath $(SANITIZE_BUILD))/script_fuzzer.log)

sanitize-threads: bootstrap
	@$(call sanitizer-build,$(THREADS_BUILD),thread,--target platform_tests foundation_tests script_tests sqlite3x_tests lists_tests album_tests)
	@cd $(THREADS_BUILD) && $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS) --timeout 600 -L "platform|foundation|lists|album"

, := ,
# $(call sanitizer-build,FOLDER,SANITIZERS[,TARGETS]): configures FOLDER once, then builds it.
sanitizer-build = { [ -f $(1)/build.ninja ] || cmake -S . -B $(1) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	-DT7_SANITIZE=$(2) >/dev/null; } && cmake --build $(1) -j $(JOBS) $(3)

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(THREADS_BUILD)
