# Builds the rows of the fuzz table (CMakeLists.txt beside this file) as
# libFuzzer binaries with clang, whatever compiler builds the rest, and adds
# one test per target that runs it for MIRELTO_FUZZ_SECONDS. A source that
# several binaries take is compiled once for all of them.

find_program(MIRELTO_FUZZ_CLANG clang++)
if(NOT MIRELTO_FUZZ_CLANG)
  message(FATAL_ERROR "The fuzz targets are built with clang++ (Debian packages clang and libclang-rt-dev, "
    "which scripts/bootstrap.sh installs); -DMIRELTO_FUZZ=OFF leaves them out.")
endif()
set(MIRELTO_FUZZ_SECONDS 4 CACHE STRING "How long the test of each fuzz target runs it, in seconds")
set(MIRELTO_FUZZ_JOBS 4 CACHE STRING "Fuzz sources compiled at once")
set_property(GLOBAL APPEND PROPERTY JOB_POOLS mirelto_fuzz=${MIRELTO_FUZZ_JOBS})

set(fuzz_out ${CMAKE_CURRENT_BINARY_DIR})
set(fuzz_src ${PROJECT_SOURCE_DIR}/src)

# The core's include folders and definitions as the main build has them. The
# system folder stays out: before the compiler's own, it would hide the C
# headers that libstdc++ reaches with #include_next.
set(fuzz_includes "$<FILTER:$<TARGET_PROPERTY:${MIRELTO_TOP_CORE},INCLUDE_DIRECTORIES>,EXCLUDE,^/usr/include/?$>")
set(fuzz_preprocessor
  "-I$<JOIN:${fuzz_includes},$<SEMICOLON>-I>" -I${PROJECT_SOURCE_DIR}/tests
  "-D$<JOIN:$<TARGET_PROPERTY:${MIRELTO_TOP_CORE},COMPILE_DEFINITIONS>,$<SEMICOLON>-D>")
set(fuzz_sanitizers -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined)
set(fuzz_compile -std=c++20 -g -O1 -fPIC ${fuzz_sanitizers})

# Every binary links the libraries of the core; those it does not use drop out.
set(fuzz_libraries -Wl,--as-needed)
foreach(library Qt6::Core Qt6::Gui Qt6::Svg Qt6::Network Qt6::DBus CURL::libcurl OpenSSL::SSL OpenSSL::Crypto simdjson::simdjson)
  list(APPEND fuzz_libraries $<TARGET_LINKER_FILE:${library}>)
endforeach()
foreach(library PkgConfig::LIBSECRET PkgConfig::PCRE2 PkgConfig::ICU)
  list(APPEND fuzz_libraries "$<TARGET_PROPERTY:${library},INTERFACE_LINK_LIBRARIES>")
endforeach()

set(fuzz_launcher)
if(CCACHE_PROGRAM)
  set(fuzz_launcher ${CCACHE_PROGRAM})
endif()

# The object of one source (absolute path) into `out`, with its moc object
# when its header declares a QObject.
function(mirelto_fuzz_object source out)
  file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${source})
  set(object ${fuzz_out}/objects/${relative}.o)
  set(objects ${object})
  get_filename_component(folder ${source} DIRECTORY)
  get_filename_component(stem ${source} NAME_WE)
  set(header ${folder}/${stem}.h)
  set(moc_object)
  if(EXISTS ${header})
    file(STRINGS ${header} declares REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE")
    if(declares)
      set(moc_source ${fuzz_out}/objects/${relative}.moc.cpp)
      set(moc_object ${moc_source}.o)
      list(APPEND objects ${moc_object})
    endif()
  endif()
  set(${out} ${objects} PARENT_SCOPE)

  get_property(built GLOBAL PROPERTY mirelto_fuzz_objects)
  if(object IN_LIST built)
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY mirelto_fuzz_objects ${object})

  set(definitions)
  if(source MATCHES "^${fuzz_src}/")
    get_source_file_property(own ${source} DIRECTORY ${fuzz_src} COMPILE_DEFINITIONS)
    if(own)
      foreach(definition ${own})
        list(APPEND definitions -D${definition})
      endforeach()
    endif()
  endif()
  add_custom_command(OUTPUT ${object}
    COMMAND ${fuzz_launcher} ${MIRELTO_FUZZ_CLANG} ${fuzz_compile} ${fuzz_preprocessor} ${definitions}
      -MD -MF ${object}.d -c ${source} -o ${object}
    DEPENDS ${source} DEPFILE ${object}.d JOB_POOL mirelto_fuzz
    COMMENT "Building fuzz object ${relative}" COMMAND_EXPAND_LISTS VERBATIM)
  if(moc_object)
    add_custom_command(OUTPUT ${moc_source}
      COMMAND $<TARGET_FILE:Qt6::moc> ${fuzz_preprocessor} ${header} -o ${moc_source}
      DEPENDS ${header} Qt6::moc
      COMMENT "Running moc on ${relative}" COMMAND_EXPAND_LISTS VERBATIM)
    add_custom_command(OUTPUT ${moc_object}
      COMMAND ${fuzz_launcher} ${MIRELTO_FUZZ_CLANG} ${fuzz_compile} ${fuzz_preprocessor}
        -MD -MF ${moc_object}.d -c ${moc_source} -o ${moc_object}
      DEPENDS ${moc_source} DEPFILE ${moc_object}.d JOB_POOL mirelto_fuzz
      COMMENT "Building fuzz object ${relative} (moc)" COMMAND_EXPAND_LISTS VERBATIM)
  endif()
endfunction()

# One row of the table: a binary built from HARNESS (under tests/), this
# folder's entry points and SOURCES (under src/), holding TARGETS.
function(mirelto_fuzzer name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "HARNESS" "TARGETS;SOURCES")
  set(objects)
  foreach(source ${PROJECT_SOURCE_DIR}/tests/${arg_HARNESS} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/FuzzMain.cpp)
    mirelto_fuzz_object(${source} these)
    list(APPEND objects ${these})
  endforeach()
  list(REMOVE_DUPLICATES arg_SOURCES)
  foreach(source ${arg_SOURCES})
    if(NOT EXISTS ${fuzz_src}/${source})
      message(FATAL_ERROR "The fuzz table names src/${source} for ${name}, which does not exist")
    endif()
    mirelto_fuzz_object(${fuzz_src}/${source} these)
    list(APPEND objects ${these})
  endforeach()
  set(binary ${fuzz_out}/${name})
  add_custom_command(OUTPUT ${binary}
    COMMAND ${MIRELTO_FUZZ_CLANG} ${fuzz_sanitizers} -fsanitize=fuzzer ${objects} -o ${binary} ${fuzz_libraries}
    DEPENDS ${objects} JOB_POOL mirelto_link
    COMMENT "Linking fuzzer ${name}" COMMAND_EXPAND_LISTS VERBATIM)
  add_custom_target(fuzz_${name} ALL DEPENDS ${binary})

  list(JOIN arg_TARGETS "," table)
  foreach(target ${arg_TARGETS})
    add_test(NAME Fuzz.${target}
      COMMAND ${CMAKE_COMMAND} -DFUZZER=${binary} -DTARGET=${target} -DTABLE=${table}
        -DSECONDS=${MIRELTO_FUZZ_SECONDS} -DWORK=${fuzz_out}/runs -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/RunFuzzer.cmake)
    math(EXPR limit "${MIRELTO_FUZZ_SECONDS} + 120")
    set_tests_properties(Fuzz.${target} PROPERTIES TIMEOUT ${limit} ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endforeach()
endfunction()
