# Refuses a .COM whose code could not run as built: a string instruction with
# 16-bit SI/DI addressing (it would miss heap blocks beyond 64 KB).
execute_process(COMMAND ${OBJDUMP} -d -M i8086 ${ELF}
                OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "objdump failed on ${ELF}")
endif()
string(REGEX MATCHALL "[^\n]*(movs|stos|lods|scas|cmps|ins|outs)[bwl]?[ \t]+[^\n]*\\((%si|%di)\\)[^\n]*"
       bad "${listing}")
if(bad)
  string(REPLACE ";" "\n" bad "${bad}")
  message(FATAL_ERROR "${ELF}: string instructions with 16-bit addresses:\n${bad}")
endif()
