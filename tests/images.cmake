# The embedded pictures, the named image collection, and the desktop files.
oxbrook_add_test(tst_images SOURCES tst_images.cpp LIBRARIES oxbrook_form oxbrook_images Qt6::Widgets)
target_compile_definitions(tst_images PRIVATE OXBROOK_SOURCE_DIR="${PROJECT_SOURCE_DIR}")

oxbrook_add_test(tst_packaging SOURCES tst_packaging.cpp LIBRARIES Qt6::Gui)
target_compile_definitions(tst_packaging PRIVATE
    OXBROOK_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    OXBROOK_BINARY_DIR="${PROJECT_BINARY_DIR}"
    OXBROOK_CMAKE_COMMAND="${CMAKE_COMMAND}")
# The install check needs the program itself built.
add_dependencies(tst_packaging oxbrook)
