# cmake -DSCDOC=... -DSOURCE=page.1.scd -DOUTPUT=page.1 -P BuildManual.cmake
# Turns a manual page's scdoc source into roff (OUTPUT) and its compressed
# form for installing (OUTPUT.gz, maximal compression without a time stamp).
execute_process(COMMAND ${SCDOC} INPUT_FILE ${SOURCE} OUTPUT_FILE ${OUTPUT}.tmp
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    file(REMOVE ${OUTPUT}.tmp)
    message(FATAL_ERROR "scdoc failed on ${SOURCE}")
endif()
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
execute_process(COMMAND gzip -9 -n -c ${OUTPUT} OUTPUT_FILE ${OUTPUT}.gz.tmp
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    file(REMOVE ${OUTPUT}.gz.tmp)
    message(FATAL_ERROR "gzip failed on ${OUTPUT}")
endif()
file(RENAME ${OUTPUT}.gz.tmp ${OUTPUT}.gz)
