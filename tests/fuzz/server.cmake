# The quote server's parser of stored-procedure request texts reads whatever a client sends.
# It is plain C++, so it is compiled here directly (the server itself is not built for fuzzing).
if(TARGET platform)
  velmora_add_fuzzer(fuzz_procedure_call
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/server/fuzzProcedureCall.cpp ${CMAKE_SOURCE_DIR}/server/procedureCall.cpp
    LIBS platform
    CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/fuzz_procedure_call)
  target_include_directories(fuzz_procedure_call PRIVATE ${CMAKE_SOURCE_DIR}/server)
endif()
