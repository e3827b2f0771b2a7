# The one export check of every deliverable (check_exports.py): each test
# folder that builds a deliverable adds its entry with this function.
find_program(STICKWIRE_PYTHON3 NAMES python3 REQUIRED)

# stickwire_add_export_check(NAME FORMAT ARGS...): FORMAT elf, pe, macho or
# list, ARGS as check_exports.py takes them.
function(stickwire_add_export_check name format)
  add_test(NAME ${name}
    COMMAND ${STICKWIRE_PYTHON3} ${CMAKE_SOURCE_DIR}/tests/exports/check_exports.py
      ${CMAKE_SOURCE_DIR} ${format} ${ARGN})
endfunction()
