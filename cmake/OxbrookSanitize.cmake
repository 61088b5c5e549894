# Run-time settings for a build with OXBROOK_SANITIZE=ON, handed to every test through its
# environment (tests/CMakeLists.txt). Without sanitizers they stay empty and change nothing.
set(OXBROOK_ASAN_OPTIONS "")
set(OXBROOK_LSAN_OPTIONS "")
set(OXBROOK_LSAN_SUPPRESSIONS "${CMAKE_CURRENT_LIST_DIR}/lsan.supp")
if(OXBROOK_SANITIZE)
    # Fail on the first report; also check static initialisation order, uses of a
    # returned stack frame, and whole strings in intercepted string calls.
    set(OXBROOK_ASAN_OPTIONS
        "detect_leaks=1:halt_on_error=1:abort_on_error=0:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1:strict_string_checks=1")
    # Leaks count, except the ones of Qt's and the system's libraries listed in the file.
    set(OXBROOK_LSAN_OPTIONS
        "suppressions=${OXBROOK_LSAN_SUPPRESSIONS}:print_suppressions=0:report_objects=1")
endif()
