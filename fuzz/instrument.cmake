# Included before the parts when the fuzzing harnesses are built: every library the harnesses
# link carries the sanitizers and libFuzzer's coverage, so a fault deep inside the library stops
# the run at the faulty access rather than somewhere later.
add_compile_options(-fsanitize=address,undefined -fsanitize=fuzzer-no-link
                    -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
add_link_options(-fsanitize=address,undefined)
