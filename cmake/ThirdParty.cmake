# spdlog, fmt and nlohmann-json are used header-only from the system's headers,
# through a staging folder that holds only those three (never the whole
# system include folder, which would leak Linux headers into the mingw build).
set(MRVN_THIRD_PARTY_INCLUDE ${CMAKE_BINARY_DIR}/third_party/include)
file(MAKE_DIRECTORY ${MRVN_THIRD_PARTY_INCLUDE})
foreach(dir spdlog fmt nlohmann)
  if(NOT EXISTS /usr/include/${dir})
    message(FATAL_ERROR "/usr/include/${dir} is missing: run scripts/setup.sh")
  endif()
  file(CREATE_LINK /usr/include/${dir} ${MRVN_THIRD_PARTY_INCLUDE}/${dir} SYMBOLIC)
endforeach()
# spdlog in its compiled form: third_party/LogLibrary.cpp holds its function
# bodies once, instead of every file that logs compiling them again.
add_library(mrvn_third_party STATIC EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/third_party/LogLibrary.cpp)
target_include_directories(mrvn_third_party SYSTEM PUBLIC ${MRVN_THIRD_PARTY_INCLUDE})
target_compile_definitions(mrvn_third_party PUBLIC SPDLOG_FMT_EXTERNAL FMT_HEADER_ONLY SPDLOG_COMPILED_LIB)
