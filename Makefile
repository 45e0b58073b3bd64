# Every target installs what is missing, configures and builds what it needs.
BUILD       ?= build
BUILD_BENCH ?= build-bench
BUILD_ASAN  ?= build-asan
BUILD_TSAN  ?= build-tsan
JOBS        ?= $(shell nproc)
CMAKE_GEN   := -G Ninja

.PHONY: all deps samples run test bench bench-startup test-asan test-tsan clean

all: test

deps:
	@bash scripts/install-deps.sh

$(BUILD)/build.ninja: CMakeLists.txt | deps
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release

# The shipped content and the sample cards are rebuilt by our own generators through the
# API, drawn to PNGs and described.
SAMPLE_TOOLS := make_sample make_polygon_sample make_text_sample make_textures make_effects_sample \
                make_cliparts make_backgrounds make_photo_sample make_bent_sample
SAMPLE_TOOLS += make_templates make_styles make_palettes
samples: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) --target vellora-cli $(SAMPLE_TOOLS) -j $(JOBS)
	./$(BUILD)/make_cliparts resources/cliparts
	./$(BUILD)/make_backgrounds resources/backgrounds
	./$(BUILD)/make_sample resources/samples/card.vlx
	./$(BUILD)/make_polygon_sample resources/samples/polygon-card.vlx
	./$(BUILD)/make_text_sample resources/samples/text-card.vlx
	./$(BUILD)/make_textures resources/textures
	./$(BUILD)/make_effects_sample resources/samples/effects-card.vlx
	./$(BUILD)/make_photo_sample resources resources/samples/photo.jpg resources/samples/photo-card.vlx
	./$(BUILD)/make_bent_sample resources/samples/bent-card.vlx
	./$(BUILD)/make_templates resources
	./$(BUILD)/make_styles resources/styles
	./$(BUILD)/make_palettes resources/palettes
	./$(BUILD)/vellora-cli render resources/samples/card.vlx --page front -o $(BUILD)/card-front.png
	./$(BUILD)/vellora-cli render resources/samples/card.vlx --page back -o $(BUILD)/card-back.png
	./$(BUILD)/vellora-cli render resources/samples/polygon-card.vlx --dpi 300 -o $(BUILD)/polygon-card.png
	./$(BUILD)/vellora-cli render resources/samples/text-card.vlx --dpi 300 -o $(BUILD)/text-card.png
	./$(BUILD)/vellora-cli render resources/samples/effects-card.vlx --dpi 300 -o $(BUILD)/effects-card.png
	./$(BUILD)/vellora-cli render resources/samples/photo-card.vlx --dpi 300 -o $(BUILD)/photo-card.png
	./$(BUILD)/vellora-cli render resources/samples/bent-card.vlx --dpi 300 -o $(BUILD)/bent-card.png
	./$(BUILD)/vellora-cli info resources/samples/card.vlx
	./$(BUILD)/vellora-cli info resources/samples/text-card.vlx
	./$(BUILD)/vellora-cli info resources/samples/bent-card.vlx

# The samples are rebuilt, then the editor opens the text card. Without a display the editor
# says so in one line and the target fails.
run: samples
	cmake --build $(BUILD) --target vellora -j $(JOBS)
	./$(BUILD)/vellora resources/samples/text-card.vlx

test: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# Start of the editor to its first painted card, beside the CLI rendering the same card.
bench-startup: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) --target vellora vellora-cli paper_database -j $(JOBS)
	bench/startup.sh $(BUILD)

bench: deps
	cmake -S . -B $(BUILD_BENCH) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release \
	  -DVELLORA_BUILD_TESTS=OFF -DVELLORA_BUILD_BENCH=ON
	cmake --build $(BUILD_BENCH) --target vellora_bench -j $(JOBS)
	./$(BUILD_BENCH)/bench/vellora_bench $(BENCH_ARGS)

test-asan: deps
	cmake -S . -B $(BUILD_ASAN) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DVELLORA_SANITIZE=address,undefined
	cmake --build $(BUILD_ASAN) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp \
	  ctest --test-dir $(BUILD_ASAN) --output-on-failure -j $(JOBS)

test-tsan: deps
	cmake -S . -B $(BUILD_TSAN) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DVELLORA_SANITIZE=thread
	cmake --build $(BUILD_TSAN) -j $(JOBS)
	TSAN_OPTIONS=halt_on_error=1 ctest --test-dir $(BUILD_TSAN) --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD) $(BUILD_BENCH) $(BUILD_ASAN) $(BUILD_TSAN)

# libFuzzer targets (clang): every reader of outside data, each run FUZZ_SECONDS on a corpus
# of its own under the build folder, seeded from the raster fixtures and the sample
# documents. FUZZ_TARGETS picks some of them; a target that finds a fault leaves its input
# under $(BUILD_FUZZ)/artifacts and the run goes on with the next one, failing at the end.
BUILD_FUZZ   ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?= bmp_fuzzer hck_fuzzer expand_block_fuzzer storage_fuzzer document_fuzzer xml_fuzzer \
                snapshot_fuzzer fonts_file_fuzzer raster_fuzzer metafile_fuzzer contacts_fuzzer
FUZZ_FIXTURES := bmp_fuzzer:bmp hck_fuzzer:hck expand_block_fuzzer:blk
FUZZ_DICTS    := xml_fuzzer:xml document_fuzzer:xml snapshot_fuzzer:xml
FUZZ_ENV      := LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp

.PHONY: fuzz
fuzz: deps
	cmake -S . -B $(BUILD_FUZZ) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DVELLORA_BUILD_TESTS=OFF -DVELLORA_BUILD_FUZZ=ON
	cmake --build $(BUILD_FUZZ) --target fuzz_all -j $(JOBS)
	rm -rf $(BUILD_FUZZ)/seeds
	$(FUZZ_ENV) ./$(BUILD_FUZZ)/fuzz/fuzz_seeds . $(BUILD_FUZZ)/seeds
	for pair in $(FUZZ_FIXTURES); do \
	  mkdir -p $(BUILD_FUZZ)/seeds/$${pair%%:*}; cp tests/data/raster/*.$${pair##*:} $(BUILD_FUZZ)/seeds/$${pair%%:*}/; \
	done
	mkdir -p $(BUILD_FUZZ)/seeds/contacts_fuzzer; cp tests/data/contacts/* $(BUILD_FUZZ)/seeds/contacts_fuzzer/
	failed=""; for target in $(FUZZ_TARGETS); do \
	  corpus=$(BUILD_FUZZ)/corpus/$$target; seeds=$(BUILD_FUZZ)/seeds/$$target; \
	  artifacts=$(BUILD_FUZZ)/artifacts/$$target; mkdir -p $$corpus $$seeds $$artifacts; \
	  dict=""; for pair in $(FUZZ_DICTS); do \
	    [ "$${pair%%:*}" = "$$target" ] && dict="-dict=fuzz/$${pair##*:}.dict"; \
	  done; \
	  echo "fuzz: $$target for $(FUZZ_SECONDS) s"; \
	  $(FUZZ_ENV) ./$(BUILD_FUZZ)/fuzz/$$target -max_total_time=$(FUZZ_SECONDS) -timeout=20 -rss_limit_mb=2560 \
	    -print_final_stats=1 -artifact_prefix=$$artifacts/ $$dict $$corpus $$seeds || failed="$$failed $$target"; \
	done; \
	if [ -n "$$failed" ]; then echo "fuzz: findings in$$failed (see $(BUILD_FUZZ)/artifacts)"; exit 1; fi
