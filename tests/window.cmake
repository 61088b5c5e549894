oxbrook_add_test(tst_window SOURCES tst_window.cpp LIBRARIES oxbrook_form)
oxbrook_add_test(tst_loadsearch SOURCES tst_loadsearch.cpp LIBRARIES oxbrook_form)
