# styles: the style-scheme file. The shipped config/styles.xml is copied into the program
# folder and also compiled in, as the schemes used when the program's copy is missing or broken.

# Writes the compiled-in copy and returns its path in <out>.
function(velmora_styles_default_source out)
  set(xml ${PROJECT_SOURCE_DIR}/config/styles.xml)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${xml})
  file(READ ${xml} VELMORA_STYLES_XML)
  string(FIND "${VELMORA_STYLES_XML}" ")styles_xml\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "config/styles.xml holds the raw-string delimiter of its compiled-in copy")
  endif()
  set(generated ${CMAKE_BINARY_DIR}/generated/stylesDefault.cpp)
  configure_file(${PROJECT_SOURCE_DIR}/core/config/stylesDefault.cpp.in ${generated} @ONLY)
  set(${out} ${generated} PARENT_SCOPE)
endfunction()

velmora_styles_default_source(styles_default_cpp)
target_sources(config PRIVATE ${styles_default_cpp})

if(NOT VELMORA_FUZZ)
  set(styles_xml_src ${PROJECT_SOURCE_DIR}/config/styles.xml)
  set(styles_xml_bin ${VELMORA_BIN_DIR}/Config/styles.xml)
  add_custom_command(OUTPUT ${styles_xml_bin}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VELMORA_BIN_DIR}/Config
    COMMAND ${CMAKE_COMMAND} -E copy ${styles_xml_src} ${styles_xml_bin}
    DEPENDS ${styles_xml_src}
    COMMENT "Program folder: Config/styles.xml")
  add_custom_target(styles_config ALL DEPENDS ${styles_xml_bin})
  # Earlier builds left an empty config/ beside Config/: one spelling only.
  if(IS_DIRECTORY ${VELMORA_BIN_DIR}/config)
    file(GLOB stale_entries ${VELMORA_BIN_DIR}/config/*)
    if(NOT stale_entries)
      file(REMOVE_RECURSE ${VELMORA_BIN_DIR}/config)
    endif()
  endif()
endif()
