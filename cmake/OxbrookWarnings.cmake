# Warnings are errors in our own code; Qt's headers come in as system headers. Each of our
# targets links this privately, so the flags never reach a target outside the project.
add_library(oxbrook_warnings INTERFACE)
if(MSVC)
    target_compile_options(oxbrook_warnings INTERFACE /W4 /WX)
else()
    target_compile_options(oxbrook_warnings INTERFACE -Wall -Wextra -Werror)
endif()
