# palquin_wayland_protocol(VAR XML)
# Generates the client header (<name>-client.h) and code (<name>.c) of one
# protocol description with wayland-scanner, into protocols/ of the current
# binary folder, and appends both files to VAR.
find_program(WAYLAND_SCANNER wayland-scanner REQUIRED)
function(palquin_wayland_protocol var xml)
  get_filename_component(name ${xml} NAME_WE)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/protocols)
  add_custom_command(OUTPUT ${out}/${name}-client.h ${out}/${name}.c
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out}
    COMMAND ${WAYLAND_SCANNER} client-header ${xml} ${out}/${name}-client.h
    COMMAND ${WAYLAND_SCANNER} private-code ${xml} ${out}/${name}.c
    DEPENDS ${xml}
    COMMENT "wayland-scanner ${name}")
  set(${var} ${${var}} ${out}/${name}-client.h ${out}/${name}.c PARENT_SCOPE)
endfunction()
