# Shared compile settings for every target of ours.
function(stickora_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  stickora_sanitizer_options(${target})
endfunction()
