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

# brellum_library(<target> [DEPS public...] [PRIVATE_DEPS private...])
# Builds the .cpp files of the current folder (recursively) into a static library
# that the application links whole, so that self-registering factories survive.
function(brellum_library target)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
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
endfunction()

# brellum_test(<target> LABEL <label> DEPS <libraries...>)
# One GoogleTest executable from the .cpp files of the current folder, run as one CTest test.
function(brellum_test target)
  cmake_parse_arguments(ARG "" "LABEL" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} BrellumTestSupport GTest::gmock)
  add_test(NAME ${target} COMMAND ${target})
  set_tests_properties(${target} PROPERTIES
    LABELS "${ARG_LABEL}"
    ENVIRONMENT "BRELLUM_RESOURCES=${BRELLUM_RESOURCES_DIR};BRELLUM_TEST_FIXTURES=${PROJECT_SOURCE_DIR}/tests/fixtures;BRELLUM_SAMPLE_PHOTOS=${BRELLUM_SAMPLE_PHOTOS}")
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
