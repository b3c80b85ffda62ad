# Warnings every target of the project compiles with; errors when VANTELO_WERROR is on (CI).
function(vantelo_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
    -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual
    -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough)
  if(VANTELO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
