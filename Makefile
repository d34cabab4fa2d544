# Two commands for a new user: `make run` and `make test`.
# Both install what is missing from Debian's packages first. `make check`
# is the quick loop while editing: the plain build and its unit tests.
BUILD ?= build
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: deps configure build run test check clean

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD)

# The program alone: no test is built, so GoogleTest is not needed.
run: CMAKE_FLAGS += -DVEXMOOR_TESTS=OFF
run: build
	./$(BUILD)/vexmoor

test: deps
	@scripts/run-tests.sh

check: CMAKE_FLAGS += -DVEXMOOR_TESTS=ON
check: build
	@QT_QPA_PLATFORM=offscreen ctest --test-dir $(BUILD) -L unit --output-on-failure \
	  --progress -j $$((2 * $$(nproc)))

clean:
	rm -rf $(BUILD) build-*
