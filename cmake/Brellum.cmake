# Shared build conventions: one library target per folder, one test executable per test folder.

set(BRELLUM_RESOURCES_DIR ${PROJECT_SOURCE_DIR}/Resources)
# Photos of real people for tests of the person mask and faces (Debian's opencv-doc).
set(BRELLUM_SAMPLE_PHOTOS /usr/share/doc/opencv-doc/examples/data CACHE PATH "Folder of sample photos for tests")

# Adds every direct sub-folder of <root> that has a CMakeLists.txt.
function(brellum_add_folders root)
  file(GLOB children LIST_DIRECTORIES true ${PROJECT_SOURCE_DIR}/${root}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# brellum_library(<target> [DEPS public...] [PRIVATE_DEPS private...]
#                 [DEFERRED sources... DEFERRED_DEPS libraries...])
# Builds the .cpp files of the current folder (recursively) into a static library
# that the application links whole, so that self-registering factories survive.
# DEFERRED sources, with what only they need (DEFERRED_DEPS), go to <target>Deferred: the
# application loads them from a module after its window shows (brellum_deferred_module), while
# everything else linking <target> (tests, benchmarks) gets them linked as usual.
function(brellum_library target)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS;DEFERRED;DEFERRED_DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(TRANSFORM ARG_DEFERRED PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  if(ARG_DEFERRED)
    list(REMOVE_ITEM sources ${ARG_DEFERRED})
  endif()
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
  set_property(GLOBAL APPEND PROPERTY BRELLUM_APP_LIBRARIES ${target})
  if(ARG_DEFERRED)
    set(deferred ${target}Deferred)
    add_library(${deferred} STATIC ${ARG_DEFERRED})
    # The module takes the rest of the program from the executable, not a second copy.
    set(outside_module "$<NOT:$<BOOL:$<TARGET_PROPERTY:BRELLUM_DEFERRED_MODULE_PART>>>")
    target_link_libraries(${deferred} PUBLIC "$<${outside_module}:${target}>" PRIVATE ${ARG_DEFERRED_DEPS})
    target_include_directories(${deferred} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE
      "$<$<NOT:$<BOOL:$<TARGET_PROPERTY:BRELLUM_LOADS_DEFERRED_LATER>>>:${deferred}>")
    set_property(GLOBAL APPEND PROPERTY BRELLUM_DEFERRED_LIBRARIES ${deferred})
  endif()
endfunction()

# brellum_test(<target> LABEL <label> DEPS <libraries...> [BUNDLE])
# One GoogleTest executable from the .cpp files of the current folder, run as one CTest test.
# It reads the committed Resources, or with BUNDLE the build's bundle, which also holds the
# generated content (the catalogue's archives, the inpainting model's archive and its digest setting).
function(brellum_test target)
  cmake_parse_arguments(ARG "BUNDLE" "LABEL" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} BrellumTestSupport GTest::gmock)
  set(resources ${BRELLUM_RESOURCES_DIR})
  if(ARG_BUNDLE)
    set(resources ${BRELLUM_BUNDLE_DIR})
    add_dependencies(${target} BrellumBundle)
  endif()
  add_test(NAME ${target} COMMAND ${target})
  set_tests_properties(${target} PROPERTIES
    LABELS "${ARG_LABEL}"
    ENVIRONMENT "BRELLUM_RESOURCES=${resources};BRELLUM_TEST_FIXTURES=${PROJECT_SOURCE_DIR}/tests/fixtures;BRELLUM_SAMPLE_PHOTOS=${BRELLUM_SAMPLE_PHOTOS}")
endfunction()

# brellum_link_whole(<target> <libraries...>)
# Links every object of the given static libraries into <target>, so that
# self-registering factories survive, and their own dependencies as usual.
# Objects rather than --whole-archive: a library reached twice is then not defined twice.
function(brellum_link_whole target)
  foreach(lib ${ARGN})
    get_target_property(kind ${lib} TYPE)
    if(kind STREQUAL "STATIC_LIBRARY")
      target_sources(${target} PRIVATE $<TARGET_OBJECTS:${lib}>)
    endif()
    target_link_libraries(${target} PRIVATE ${lib})
  endforeach()
endfunction()

# Large content is not committed: generators in tools/ write it at build time under
# BRELLUM_GENERATED_DIR, and the build's bundle (beside the executable) is Resources with
# that content merged in, folder by folder, as symbolic links.
set(BRELLUM_GENERATED_DIR ${CMAKE_BINARY_DIR}/GeneratedResources)
set(BRELLUM_BUNDLE_DIR ${CMAKE_BINARY_DIR}/Src/Resources)

# brellum_generated_content(<target> <outputs...>): a target that makes the outputs, built
# before the bundle is merged.
function(brellum_generated_content target)
  add_custom_target(${target} DEPENDS ${ARGN})
  set_property(GLOBAL APPEND PROPERTY BRELLUM_GENERATORS ${target})
endfunction()

# brellum_catalogue_archives(<target> <generator> <comment> <archives...>): the archives, under
# BRELLUM_GENERATED_DIR, made by `<generator> <Resources> <BRELLUM_GENERATED_DIR>` with the password
# setting of Resources, and made again when either changes.
function(brellum_catalogue_archives target generator comment)
  add_custom_command(OUTPUT ${ARGN}
    COMMAND ${generator} ${BRELLUM_RESOURCES_DIR} ${BRELLUM_GENERATED_DIR}
    DEPENDS ${generator} ${BRELLUM_RESOURCES_DIR}/ArchiveSettings.plist
    COMMENT "${comment}"
    VERBATIM)
  brellum_generated_content(${target} ${ARGN})
endfunction()

# The target BrellumBundle merges the bundle; the executable and the tests that need the
# generated content depend on it.
function(brellum_bundle)
  get_property(generators GLOBAL PROPERTY BRELLUM_GENERATORS)
  add_custom_target(BrellumBundle ALL
    COMMAND ${CMAKE_COMMAND} -DRESOURCES=${BRELLUM_RESOURCES_DIR} -DGENERATED=${BRELLUM_GENERATED_DIR}
            -DBUNDLE=${BRELLUM_BUNDLE_DIR} -P ${PROJECT_SOURCE_DIR}/cmake/MergeBundle.cmake
    VERBATIM)
  if(generators)
    add_dependencies(BrellumBundle ${generators})
  endif()
  if(TARGET Quelmoravint)
    add_dependencies(Quelmoravint BrellumBundle)
  endif()
endfunction()

# brellum_deferred_module(<executable> <module>)
# Builds the deferred parts of every library into <module>, beside <executable>, which no longer
# links them or the hundreds of libraries they need (LibTorch, OpenMP, OpenCV's video and
# guided-filter modules): it reaches their functions through generated stubs that wait until
# the module is loaded (Platform/Host/DeferredModule.h). The stubs are x86-64 code; elsewhere
# the executable links the deferred parts directly.
function(brellum_deferred_module executable module)
  get_property(deferred GLOBAL PROPERTY BRELLUM_DEFERRED_LIBRARIES)
  if(NOT deferred OR NOT CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64)$")
    return()
  endif()
  add_library(${module} MODULE)
  set_target_properties(${module} PROPERTIES BRELLUM_DEFERRED_MODULE_PART ON LINKER_LANGUAGE CXX)
  brellum_link_whole(${module} ${deferred})
  set_target_properties(${executable} PROPERTIES BRELLUM_LOADS_DEFERRED_LATER ON)
  brellum_deferred_stubs(${executable} ${module} ${deferred})
endfunction()

# brellum_deferred_stubs(<executable> <module> <libraries...>)
# Gives <executable> a stub for every function that the static <libraries> define (they are
# built into <module>, not linked into <executable>), exports what the module takes from the
# executable, records the module's size and digest, and names its file in BRELLUM_DEFERRED_MODULE.
function(brellum_deferred_stubs executable module)
  set(archives "")
  foreach(library ${ARGN})
    list(APPEND archives $<TARGET_FILE:${library}>)
  endforeach()
  set(stubs ${CMAKE_CURRENT_BINARY_DIR}/${module}Stubs.S)
  set(exports ${CMAKE_CURRENT_BINARY_DIR}/${module}Exports.list)
  add_custom_command(OUTPUT ${stubs} ${exports}
    COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} "-DARCHIVES=${archives}" -DSTUBS=${stubs} -DEXPORTS=${exports}
            -P ${PROJECT_SOURCE_DIR}/cmake/DeferredCalls.cmake
    DEPENDS ${ARGN} ${PROJECT_SOURCE_DIR}/cmake/DeferredCalls.cmake
    COMMENT "Writing the stubs of ${module}"
    VERBATIM)
  set(digest ${CMAKE_CURRENT_BINARY_DIR}/${module}Digest.cpp)
  add_custom_command(OUTPUT ${digest}
    COMMAND ${CMAKE_COMMAND} -DMODULE=$<TARGET_FILE:${module}> -DSOURCE=${digest}
            -P ${PROJECT_SOURCE_DIR}/cmake/ModuleDigest.cmake
    DEPENDS ${module} ${PROJECT_SOURCE_DIR}/cmake/ModuleDigest.cmake
    COMMENT "Recording the digest of ${module}"
    VERBATIM)
  target_sources(${executable} PRIVATE ${stubs} ${digest})
  target_link_options(${executable} PRIVATE -Wl,--dynamic-list=${exports})
  set_property(TARGET ${executable} APPEND PROPERTY LINK_DEPENDS ${exports})
  target_compile_definitions(${executable} PRIVATE BRELLUM_DEFERRED_MODULE="$<TARGET_FILE_NAME:${module}>")
  add_dependencies(${executable} ${module})
endfunction()
