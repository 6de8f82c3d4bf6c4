# The update address and the public key a build takes, checked by the rules the
# programs apply when they run (the address as the HTTPS client parses it, the key
# as the manifest check decodes it), so that a wrong one stops the configure instead
# of shipping a launcher that refuses every update. The rules live in the programs
# alone: tools/check_config is built for the machine that configures (in the cross
# build too) and asked, once per setting; CMake only reads its verdicts.
#
# As a script it checks one pair (and the next key, when given) and prints each
# problem on a line of its own:
#   cmake -DVELMORA_UPDATE_URL=URL -DVELMORA_PUBLIC_KEY=KEY [-DVELMORA_PUBLIC_KEY_NEXT=KEY]
#         -DVELMORA_CHECK_DIR=DIR -P cmake/ReleaseSettings.cmake
# (exit 0 when all are accepted; an empty key is a problem here, as a release needs
# one; DIR is where the checker is built, again only when its sources change).

if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.25)
endif()

set(VELMORA_CHECKER_SOURCE ${CMAKE_CURRENT_LIST_DIR}/../tools/check_config/host)

# Builds the checker in `dir` and sets `out` to the program.
function(velmora_settings_checker dir out)
  if(NOT EXISTS ${dir}/CMakeCache.txt)
    set(options -DCMAKE_BUILD_TYPE=Release)
    find_program(VELMORA_CCACHE ccache)
    if(VELMORA_CCACHE)
      list(APPEND options -DCMAKE_CXX_COMPILER_LAUNCHER=${VELMORA_CCACHE})
    endif()
    if(CMAKE_GENERATOR)
      list(APPEND options -G ${CMAKE_GENERATOR})
    endif()
    # The host's own compiler, whatever toolchain the build around it uses.
    execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=CMAKE_TOOLCHAIN_FILE
                            ${CMAKE_COMMAND} -S ${VELMORA_CHECKER_SOURCE} -B ${dir} ${options}
                    RESULT_VARIABLE failed OUTPUT_VARIABLE log ERROR_VARIABLE log)
    if(failed)
      file(REMOVE ${dir}/CMakeCache.txt)
      message(FATAL_ERROR "The settings checker cannot be configured for this machine:\n${log}")
    endif()
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${dir}
                  RESULT_VARIABLE failed OUTPUT_VARIABLE log ERROR_VARIABLE log)
  if(failed)
    message(FATAL_ERROR "The settings checker cannot be built for this machine:\n${log}")
  endif()
  set(${out} ${dir}/velmora-check-config PARENT_SCOPE)
endfunction()

# Asks `checker` about one setting (`kind`: url or key): `verdict` gets its word
# ("accepted", "refused"; for a key "missing", "secret" or "malformed"), `problem`
# the sentence that says why it is refused ("" when accepted).
# A sixth argument follows the value: the next key is asked beside the key it comes
# after (kind next-key; "accepted" and "" for an empty next key), which may be empty.
function(velmora_check_setting checker kind value verdict problem)
  # Quoted one by one, so that an empty value stays an argument.
  if(ARGC GREATER 5)
    execute_process(COMMAND ${checker} --${kind} "${value}" "${ARGV5}"
                    OUTPUT_VARIABLE word ERROR_VARIABLE sentence
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_STRIP_TRAILING_WHITESPACE)
  else()
    execute_process(COMMAND ${checker} --${kind} "${value}"
                    OUTPUT_VARIABLE word ERROR_VARIABLE sentence
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_STRIP_TRAILING_WHITESPACE)
  endif()
  if(NOT word MATCHES "^(accepted|refused|missing|secret|malformed)$")
    message(FATAL_ERROR "The settings checker gave no verdict on ${kind} \"${value}\": ${word} ${sentence}")
  endif()
  set(${verdict} "${word}" PARENT_SCOPE)
  set(${problem} "${sentence}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(NOT VELMORA_CHECK_DIR)
    message(FATAL_ERROR "usage: cmake -DVELMORA_UPDATE_URL=URL -DVELMORA_PUBLIC_KEY=KEY -DVELMORA_CHECK_DIR=DIR -P ${CMAKE_CURRENT_LIST_FILE}")
  endif()
  velmora_settings_checker(${VELMORA_CHECK_DIR} checker)
  velmora_check_setting(${checker} url "${VELMORA_UPDATE_URL}" url_verdict url_problem)
  velmora_check_setting(${checker} key "${VELMORA_PUBLIC_KEY}" key_verdict key_problem)
  velmora_check_setting(${checker} next-key "${VELMORA_PUBLIC_KEY_NEXT}" next_verdict next_key_problem
                        "${VELMORA_PUBLIC_KEY}")
  foreach(problem url_problem key_problem next_key_problem)
    if(NOT ${problem} STREQUAL "")
      message(NOTICE "${${problem}}")
    endif()
  endforeach()
  if(NOT url_verdict STREQUAL "accepted" OR NOT key_verdict STREQUAL "accepted" OR NOT next_verdict STREQUAL "accepted")
    message(FATAL_ERROR "refused")
  endif()
endif()
