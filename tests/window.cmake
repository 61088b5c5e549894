oxbrook_add_test(tst_window SOURCES tst_window.cpp LIBRARIES oxbrook_form)
oxbrook_add_test(tst_loadsearch SOURCES tst_loadsearch.cpp LIBRARIES oxbrook_form)

# The built program in a real X server, read back from its pixels.
add_test(NAME oxbrook_in_x
         COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/xwindow/run_in_x.sh $<TARGET_FILE:oxbrook>
                 ${CMAKE_CURRENT_BINARY_DIR}/oxbrook-in-x.png)
set_tests_properties(oxbrook_in_x PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120
    ENVIRONMENT "ASAN_OPTIONS=${OXBROOK_ASAN_OPTIONS};LSAN_OPTIONS=${OXBROOK_LSAN_OPTIONS}")
