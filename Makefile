# The front door. `make run` and `make test` each install what is missing, configure, build, and
# then run the player on the default sample or the tests.
BUILD ?= build
JOBS ?= $(shell nproc)
ROOT ?= samples/device
SCENE ?= /Samples/Hello/hello.t7
FRAMES ?= 90
SHOT ?= $(BUILD)/screenshot.png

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

# Builds, then runs every benchmark program (each reports its engine path beside its floor).
bench: build
	@for b in $(BUILD)/bin/bench_*; do echo "== $$b"; $$b; done

clean:
	rm -rf $(BUILD)
