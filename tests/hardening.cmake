# Hostile files through both loads and hostile terms through the search, in the real
# window. POSIX only: FIFOs, sockets, devices, symlinks and the file-system uid.
if(UNIX)
    oxbrook_add_test(tst_badinput SOURCES tst_badinput.cpp LIBRARIES oxbrook_form)
endif()
