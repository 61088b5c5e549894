# Starting the viewer: the launch builder and the real window, with a stand-in program
# that records how it was started. The stand-in and the checks on it are POSIX.
if(UNIX)
    add_executable(oxbrook_launch_standin standin/standin.cpp)
    oxbrook_strict_warnings(oxbrook_launch_standin)

    oxbrook_add_test(tst_launch SOURCES tst_launch.cpp LIBRARIES oxbrook_form oxbrook_core)
    add_dependencies(tst_launch oxbrook_launch_standin)
    target_compile_definitions(tst_launch PRIVATE
        OXBROOK_STANDIN_PATH="$<TARGET_FILE:oxbrook_launch_standin>")
endif()
