# The wire tests check the cipher against OpenSSL's RC4; the library itself never links OpenSSL.
if(TARGET test_wire)
  find_package(OpenSSL REQUIRED COMPONENTS Crypto)
  target_link_libraries(test_wire PRIVATE OpenSSL::Crypto)
endif()
