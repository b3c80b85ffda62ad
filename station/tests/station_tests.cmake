# Tests of the station's procedures: QtTest, offscreen, the real Korrin32 on its virtual cameras
# and recorders for the platform components.
find_package(PkgConfig REQUIRED)
pkg_check_modules(STATION_TEST_TURBOJPEG REQUIRED IMPORTED_TARGET libturbojpeg)

add_library(vantelo_station_fakes STATIC ${CMAKE_CURRENT_LIST_DIR}/station_fakes.cpp)
target_link_libraries(vantelo_station_fakes PUBLIC vantelo_station Qt6::Test)
vantelo_warnings(vantelo_station_fakes)

# Also used by windows/ and program/: the test is tests/<name>.cpp of the folder calling it.
function(station_test name)
  cmake_parse_arguments(ARG "" "LABELS" "LIBS;ENV" ${ARGN})
  add_executable(${name} ${CMAKE_CURRENT_SOURCE_DIR}/tests/${name}.cpp)
  target_link_libraries(${name} PRIVATE vantelo_station_fakes ${ARG_LIBS})
  vantelo_warnings(${name})
  add_test(NAME ${name} COMMAND ${name})
  # The default picture directory is the user's data directory: keep it inside the build tree.
  set_tests_properties(${name} PROPERTIES ENVIRONMENT
    "QT_QPA_PLATFORM=offscreen;XDG_DATA_HOME=${CMAKE_CURRENT_BINARY_DIR}/test-data;${ARG_ENV}")
  if(ARG_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS ${ARG_LABELS})
  endif()
endfunction()

station_test(test_capture_cycle)
station_test(test_clock_alignment)
station_test(test_lasting_problems)
station_test(test_shown_text)
station_test(test_station_state)
station_test(test_grab_and_save LIBS PkgConfig::STATION_TEST_TURBOJPEG)
# Captions and the archive through the grab and the cycle; the archive's small disks come from
# the picture library's test fixture.
station_test(test_picture_keeping LIBS PkgConfig::STATION_TEST_TURBOJPEG)
target_sources(test_picture_keeping PRIVATE ${PROJECT_SOURCE_DIR}/picture/tests/small_disk.cpp)
# The daily film through the station's step, over pictures the station's own encoder writes.
station_test(test_daily_film)
station_test(test_startup)
station_test(test_station)
station_test(test_options_dialog)
station_test(test_command_line)
station_test(test_station_log)
station_test(test_web_security)
station_test(test_service_notifier)
station_test(test_service_status)
station_test(test_data_files)
station_test(test_motion_watch LIBS PkgConfig::STATION_TEST_TURBOJPEG)
