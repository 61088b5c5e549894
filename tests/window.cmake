oxbrook_add_test(tst_window SOURCES tst_window.cpp LIBRARIES oxbrook_form)
