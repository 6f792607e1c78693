# One place for the project's warning flags; every target of ours calls fc_set_warnings().
function(fc_set_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wimplicit-fallthrough)
  if(FC_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
