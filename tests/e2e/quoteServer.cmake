# quote-server end to end: started on 127.0.0.1 over a sample database, driven by terminals on
# the project's socket client (event loop waits of the network tests' testsupportpeers).
if(VELMORA_WITH_QT AND TARGET quote-server AND TARGET netclient AND TARGET samplegen AND TARGET testsupportpeers)
  velmora_add_gtest(test_e2e_quote_server
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/quoteServer/quoteServerE2ETest.cpp
    LIBS netclient testsupportpeers samplegen quoteserverprocess wire Qt6::Network)
  target_compile_definitions(test_e2e_quote_server PRIVATE QUOTE_SERVER_EXE="$<TARGET_FILE:quote-server>")
  add_dependencies(test_e2e_quote_server quote-server sample-gen)
endif()

# The request-text table of the analysis windows against the running server.
if(VELMORA_WITH_QT AND TARGET quote-server AND TARGET netclient AND TARGET samplegen AND TARGET testsupportpeers)
  velmora_add_gtest(test_e2e_procedures
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/quoteServer/procedureRequestsE2ETest.cpp
    LIBS netclient testsupportpeers samplegen quoteserverprocess wire Qt6::Network)
  target_compile_definitions(test_e2e_procedures PRIVATE QUOTE_SERVER_EXE="$<TARGET_FILE:quote-server>"
    PROCEDURE_REQUESTS="${CMAKE_SOURCE_DIR}/tests/server/procedureRequests.tsv")
  add_dependencies(test_e2e_procedures quote-server sample-gen)
endif()

# The quote-file feed: exchange files moved into the watched folder reach a registered terminal;
# the server killed at writes of its feed store and started again.
if(VELMORA_WITH_QT AND TARGET quote-server AND TARGET netclient AND TARGET samplegen AND TARGET testsupportpeers)
  velmora_add_gtest(test_e2e_feed
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/quoteServer/feedE2ETest.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/quoteServer/feedCrashE2ETest.cpp
    LIBS netclient testsupportpeers samplegen quoteserverprocess wire Qt6::Network)
  target_compile_definitions(test_e2e_feed PRIVATE QUOTE_SERVER_EXE="$<TARGET_FILE:quote-server>"
    FEED_FIXTURES="${CMAKE_SOURCE_DIR}/tests/server/feed/fixtures")
  add_dependencies(test_e2e_feed quote-server)
endif()

# quote-server against hostile peers on plain sockets: limits before and after the login, the
# server's memory read from /proc.
if(TARGET quote-server AND TARGET samplegen AND TARGET quoteserverprocess)
  velmora_add_gtest(test_e2e_quote_server_limits
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/quoteServer/quoteServerLimitsE2ETest.cpp
    LIBS samplegen quoteserverprocess wire ZLIB::ZLIB)
  target_compile_definitions(test_e2e_quote_server_limits PRIVATE QUOTE_SERVER_EXE="$<TARGET_FILE:quote-server>")
  add_dependencies(test_e2e_quote_server_limits quote-server)
endif()

# quote-server --site as a program: its site line, the token of its prefix, its refusals.
if(TARGET quote-server AND TARGET samplegen AND TARGET quoteserverprocess)
  velmora_add_gtest(test_e2e_quote_server_site
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/quoteServer/quoteServerSiteE2ETest.cpp
    LIBS samplegen quoteserverprocess wire)
  target_compile_definitions(test_e2e_quote_server_site PRIVATE QUOTE_SERVER_EXE="$<TARGET_FILE:quote-server>")
  add_dependencies(test_e2e_quote_server_site quote-server)
endif()
