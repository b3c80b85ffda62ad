# Writes the two systemd user units at install time (install(SCRIPT)), so that their ExecStart
# names the program where this install puts it: `cmake --install --prefix DIR` gets units that
# start DIR/bin/vantelo, the Debian package units that start /usr/bin/vantelo. The units go to
# lib/systemd/user of the prefix, where systemd looks for them whatever the library directory.
# Set by the install code before: vantelo_unit_template (the template), vantelo_unit_out (a
# directory of the build tree) and vantelo_unit_bindir (the program's directory, relative to
# the prefix or absolute).
if(IS_ABSOLUTE "${vantelo_unit_bindir}")
  set(bindir "${vantelo_unit_bindir}")
else()
  set(bindir "${CMAKE_INSTALL_PREFIX}/${vantelo_unit_bindir}")
endif()

set(UNIT_NAME vantelo)
set(UNIT_DESCRIPTION "Vantelo camera station")
set(UNIT_USE "The station as a user service: systemctl --user enable --now vantelo. Settings: ~/.config/Palomir/Vantelo.ini.")
set(UNIT_EXEC "${bindir}/vantelo --headless")
configure_file("${vantelo_unit_template}" "${vantelo_unit_out}/vantelo.service" @ONLY)

set(UNIT_NAME vantelo@NAME)
set(UNIT_DESCRIPTION "Vantelo camera station %i")
set(UNIT_USE "One station per settings file: systemctl --user enable --now vantelo@NAME runs one on ~/.config/Palomir/Vantelo-NAME.ini, beside the others; give each its own camera, web server port and picture path.")
set(UNIT_EXEC "${bindir}/vantelo --headless --config %E/Palomir/Vantelo-%i.ini")
configure_file("${vantelo_unit_template}" "${vantelo_unit_out}/vantelo@.service" @ONLY)

file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/lib/systemd/user" TYPE FILE
  FILES "${vantelo_unit_out}/vantelo.service" "${vantelo_unit_out}/vantelo@.service")
