# The test PostgreSQL servers as a CTest fixture: started before the first test that needs them and
# stopped and removed after the last (also when tests fail), so that `ctest` alone runs every
# PostgreSQL test and none is ever skipped. Their folder is short (a Unix socket's path has at most
# 107 bytes) and one per build tree, so that two build trees' runs do not meet.
string(SHA1 kennwerk_pg_hash "${CMAKE_BINARY_DIR}")
string(SUBSTRING "${kennwerk_pg_hash}" 0 12 kennwerk_pg_hash)
set(KENNWERK_TEST_PG_BASE "/tmp/kennwerk-pg-${kennwerk_pg_hash}")
set(KENNWERK_TEST_PG_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/test_postgres.sh")

add_test(NAME test_postgres_setup COMMAND bash ${KENNWERK_TEST_PG_SCRIPT} setup ${KENNWERK_TEST_PG_BASE})
add_test(NAME test_postgres_teardown COMMAND bash ${KENNWERK_TEST_PG_SCRIPT} teardown ${KENNWERK_TEST_PG_BASE})
set_tests_properties(test_postgres_setup PROPERTIES FIXTURES_SETUP kennwerk_postgres TIMEOUT 120)
set_tests_properties(test_postgres_teardown PROPERTIES FIXTURES_CLEANUP kennwerk_postgres TIMEOUT 120)

# Gives TESTS the servers through the environment (tests/support/test_postgres.h). The outage server
# is stopped and started by the OUTAGE_TESTS (some of TESTS); they hold its lock, no other test
# touches it.
function(kennwerk_test_postgres)
  cmake_parse_arguments(P "" "" "TESTS;OUTAGE_TESTS" ${ARGN})
  foreach(test IN LISTS P_TESTS)
    set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED kennwerk_postgres)
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT
                 "KENNWERK_TEST_PG=postgresql://kennwerk@/postgres?host=${KENNWERK_TEST_PG_BASE}/shared"
                 "KENNWERK_TEST_PG_OUTAGE=postgresql://kennwerk@/postgres?host=${KENNWERK_TEST_PG_BASE}/outage"
                 "KENNWERK_TEST_PG_CONTROL=${KENNWERK_TEST_PG_SCRIPT}")
  endforeach()
  foreach(test IN LISTS P_OUTAGE_TESTS)
    set_property(TEST ${test} APPEND PROPERTY RESOURCE_LOCK kennwerk_postgres_outage)
  endforeach()
endfunction()
