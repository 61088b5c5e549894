# Run-time settings for a build with OXBROOK_SANITIZE=ON, handed to every test through its
# environment (tests/CMakeLists.txt). Without sanitizers they stay empty and change nothing.
set(OXBROOK_ASAN_OPTIONS "")
set(OXBROOK_LSAN_OPTIONS "")
set(OXBROOK_LSAN_SUPPRESSIONS "${CMAKE_CURRENT_LIST_DIR}/lsan.supp")
if(OXBROOK_SANITIZE)
    # Fail on the first report; also check the order of static initialisation and uses
    # of a stack frame after its function returned.
    set(OXBROOK_ASAN_OPTIONS
        "detect_leaks=1:halt_on_error=1:abort_on_error=0:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1")
    # Leaks count, except the ones of Qt's and the system's libraries listed in the file.
    set(OXBROOK_LSAN_OPTIONS
        "suppressions=${OXBROOK_LSAN_SUPPRESSIONS}:print_suppressions=0:report_objects=1")
    # The same settings for scripts/sanitize-check to export, so that a test run through
    # a shell script rather than oxbrook_add_test gets them too.
    file(WRITE "${CMAKE_BINARY_DIR}/sanitizer.env"
        "ASAN_OPTIONS=${OXBROOK_ASAN_OPTIONS}\n"
        "LSAN_OPTIONS=${OXBROOK_LSAN_OPTIONS}\n"
        "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1\n")
endif()
