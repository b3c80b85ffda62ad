# Tests of the transports' platform layers against real servers the tests start on 127.0.0.1.
find_package(Qt6 REQUIRED COMPONENTS Core DBus Network Test)
# The tests start their servers with QProcess, which ThreadSanitizer would otherwise refuse in a
# process that already runs threads.
set(VANTELO_TRANSPORT_TEST_ENV "QT_QPA_PLATFORM=offscreen;TSAN_OPTIONS=die_after_fork=0"
  "XDG_DATA_HOME=${CMAKE_CURRENT_BINARY_DIR}/test-data")

# The FTP, FTPS and SFTP servers the tests start: pyftpdlib, vsftpd and sshd, one fixture each.
add_library(vantelo_ftp_test_server STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ftp_test_server.cpp
  ${CMAKE_CURRENT_LIST_DIR}/loopback_daemon.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_login_user.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_certificates.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vsftpd_test_server.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sshd_test_server.cpp)
target_include_directories(vantelo_ftp_test_server PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_compile_definitions(vantelo_ftp_test_server PRIVATE
  VANTELO_FTP_SERVER_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/ftp_server.py")
target_link_libraries(vantelo_ftp_test_server PUBLIC vantelo_transport Qt6::Core Qt6::Network)
vantelo_warnings(vantelo_ftp_test_server)

add_executable(test_ftp_curl_control ${CMAKE_CURRENT_LIST_DIR}/test_ftp_curl_control.cpp)
set_target_properties(test_ftp_curl_control PROPERTIES AUTOMOC ON)
target_link_libraries(test_ftp_curl_control PRIVATE vantelo_transport vantelo_ftp_test_server Qt6::Test)
vantelo_warnings(test_ftp_curl_control)
add_test(NAME test_ftp_curl_control COMMAND test_ftp_curl_control)
set_tests_properties(test_ftp_curl_control PROPERTIES LABELS "threads" TIMEOUT 240
  ENVIRONMENT "${VANTELO_TRANSPORT_TEST_ENV}")

add_executable(test_ftp_secure_control ${CMAKE_CURRENT_LIST_DIR}/test_ftp_secure_control.cpp)
set_target_properties(test_ftp_secure_control PROPERTIES AUTOMOC ON)
target_link_libraries(test_ftp_secure_control PRIVATE vantelo_transport vantelo_ftp_test_server
  Qt6::Test)
vantelo_warnings(test_ftp_secure_control)
add_test(NAME test_ftp_secure_control COMMAND test_ftp_secure_control)
set_tests_properties(test_ftp_secure_control PROPERTIES TIMEOUT 240
  ENVIRONMENT "${VANTELO_TRANSPORT_TEST_ENV}")

add_executable(test_ftp_upload_stall ${CMAKE_CURRENT_LIST_DIR}/test_ftp_upload_stall.cpp)
set_target_properties(test_ftp_upload_stall PROPERTIES AUTOMOC ON)
target_link_libraries(test_ftp_upload_stall PRIVATE vantelo_transport vantelo_ftp_test_server Qt6::Test)
vantelo_warnings(test_ftp_upload_stall)
add_test(NAME test_ftp_upload_stall COMMAND test_ftp_upload_stall)
set_tests_properties(test_ftp_upload_stall PROPERTIES TIMEOUT 120
  ENVIRONMENT "${VANTELO_TRANSPORT_TEST_ENV}")

add_library(vantelo_network_manager_mock STATIC ${CMAKE_CURRENT_LIST_DIR}/network_manager_mock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/network_manager_dialup.cpp)
target_include_directories(vantelo_network_manager_mock PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(vantelo_network_manager_mock PUBLIC vantelo_transport Qt6::Core Qt6::DBus)
vantelo_warnings(vantelo_network_manager_mock)

add_executable(test_dialup_network_manager
  ${CMAKE_CURRENT_LIST_DIR}/test_dialup_network_manager.cpp)
set_target_properties(test_dialup_network_manager PROPERTIES AUTOMOC ON)
target_link_libraries(test_dialup_network_manager PRIVATE
  vantelo_transport vantelo_network_manager_mock Qt6::Test)
vantelo_warnings(test_dialup_network_manager)
add_test(NAME test_dialup_network_manager COMMAND test_dialup_network_manager)
set_tests_properties(test_dialup_network_manager PROPERTIES TIMEOUT 240
  ENVIRONMENT "${VANTELO_TRANSPORT_TEST_ENV}")

# The transports' steps inside the station's tick; built with the station's procedures.
add_library(vantelo_transport_station STATIC ${CMAKE_CURRENT_LIST_DIR}/transport_station.cpp)
target_include_directories(vantelo_transport_station PUBLIC ${CMAKE_CURRENT_LIST_DIR}
  ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(vantelo_transport_station PUBLIC vantelo_station_fakes vantelo_transport)
vantelo_warnings(vantelo_transport_station)

foreach(test test_ftp_transport test_ftp_atomic_publishing test_ftp_pace test_dialup_link)
  add_executable(${test} ${CMAKE_CURRENT_LIST_DIR}/${test}.cpp)
  set_target_properties(${test} PROPERTIES AUTOMOC ON)
  target_link_libraries(${test} PRIVATE vantelo_transport_station vantelo_ftp_test_server
    vantelo_network_manager_mock Qt6::Test)
  vantelo_warnings(${test})
  add_test(NAME ${test} COMMAND ${test})
  set_tests_properties(${test} PROPERTIES TIMEOUT 240 ENVIRONMENT "${VANTELO_TRANSPORT_TEST_ENV}")
endforeach()
set_tests_properties(test_ftp_transport PROPERTIES LABELS "threads")

# Uploads that follow motion: a station on a scene camera against the FTP server.
add_executable(test_ftp_motion_publishing
  ${CMAKE_CURRENT_LIST_DIR}/test_ftp_motion_publishing.cpp)
set_target_properties(test_ftp_motion_publishing PROPERTIES AUTOMOC ON)
target_link_libraries(test_ftp_motion_publishing PRIVATE vantelo_transport_station
  vantelo_ftp_test_server PkgConfig::STATION_TEST_TURBOJPEG Qt6::Test)
vantelo_warnings(test_ftp_motion_publishing)
add_test(NAME test_ftp_motion_publishing COMMAND test_ftp_motion_publishing)
set_tests_properties(test_ftp_motion_publishing PROPERTIES TIMEOUT 120
  ENVIRONMENT "${VANTELO_TRANSPORT_TEST_ENV}")

# Stations publishing into the Ceph RADOS Gateway the S3 publisher's tests start.
add_executable(test_station_s3 ${CMAKE_CURRENT_LIST_DIR}/test_station_s3.cpp)
set_target_properties(test_station_s3 PROPERTIES AUTOMOC ON)
target_link_libraries(test_station_s3 PRIVATE vantelo_transport_station vantelo_ceph_gateway
  Qt6::Test)
vantelo_warnings(test_station_s3)
add_test(NAME test_station_s3 COMMAND test_station_s3)
set_tests_properties(test_station_s3 PROPERTIES TIMEOUT 240 ENVIRONMENT "${VANTELO_TRANSPORT_TEST_ENV}")
