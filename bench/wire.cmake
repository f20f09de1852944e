# bench_wire: the packet cipher beside OpenSSL's RC4, the compression wrapper beside raw zlib,
# the reassembler beside memcpy.
if(TARGET wire)
  find_package(OpenSSL REQUIRED COMPONENTS Crypto)
  velmora_add_bench(bench_wire SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_wire.cpp
                    LIBS wire OpenSSL::Crypto ZLIB::ZLIB)
endif()
