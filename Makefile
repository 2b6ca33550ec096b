# The front door. `make run` and `make test` each install what is missing, configure, build, and
# then run the player on the default sample or the tests.
BUILD ?= build
JOBS ?= $(shell nproc)
ROOT ?= samples/device
SCENE ?= /Samples/Hello/hello.t7
FRAMES ?= 90
SHOT ?= $(BUILD)/screenshot.png
BENCH_REPETITIONS ?= 5

.PHONY: all bootstrap configure build run test bench clean

all: build

bootstrap:
	@scripts/bootstrap

configure: bootstrap
	@[ -f $(BUILD)/build.ninja ] || cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Plays the scene (a device path under ROOT; the Hello sample by default) for FRAMES frames and keeps
# the last one as SHOT.
run: build
	$(BUILD)/bin/tessel7-player --root $(ROOT) --frames $(FRAMES) --screenshot $(FRAMES):$(SHOT) $(SCENE)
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
	@for b in $(BUILD)/bin/bench_*; do \
	  echo "== $$b"; \
	  $$b --benchmark_repetitions=$(BENCH_REPETITIONS) --benchmark_enable_random_interleaving=true \
	    --benchmark_display_aggregates_only=true \
	    --benchmark_out=$(BUILD)/bench-results/$${b##*/}.json --benchmark_out_format=json || echo "== $$b failed"; \
	done
	@echo; scripts/bench-table bench/pairs.tsv $(BUILD)/bench-results/*.json

clean:
	rm -rf $(BUILD)
