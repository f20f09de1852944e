# services: the timer thread, the locked containers, the daily log and the method trace.
# Qt Core only; linked into libTessel.so.
file(GLOB services_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/services/*.cpp)
add_library(services STATIC ${services_sources})
target_include_directories(services PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/services)
target_link_libraries(services PUBLIC platform Qt6::Core Threads::Threads)
set_target_properties(services PROPERTIES POSITION_INDEPENDENT_CODE ON)
