# Runs one fuzz target over a fresh corpus of its seeds for SECONDS and fails
# on the first input that breaks a check, an input that takes over 30 s or
# 4 GiB, or a table that names other targets than the harness:
#   cmake -DFUZZER=<binary> -DTARGET=<name> -DTABLE=<names,...> -DSECONDS=<n> -DWORK=<folder> -P RunFuzzer.cmake
# The input that broke the run stays in WORK as <target>-crash-… (or -timeout-,
# -oom-); `MIRELTO_FUZZ_TARGET=<name> <binary> <that file>` runs it again.
set(corpus ${WORK}/${TARGET}.corpus)
file(REMOVE_RECURSE ${corpus})
file(MAKE_DIRECTORY ${corpus})
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env MIRELTO_FUZZ_TARGET=${TARGET} MIRELTO_FUZZ_TABLE=${TABLE} MIRELTO_FUZZ_SEEDS=${corpus}
    ${FUZZER} -max_total_time=${SECONDS} -max_len=8192 -rss_limit_mb=4096 -timeout=30
    -artifact_prefix=${WORK}/${TARGET}- ${corpus}
  RESULT_VARIABLE result)
file(REMOVE_RECURSE ${corpus})
if(NOT result EQUAL 0)
  message(FATAL_ERROR "The fuzz target ${TARGET} failed (${result}); what broke it is above, its input in ${WORK}")
endif()
