# Refuses a .COM whose code could not run as built:
# - a string instruction with 16-bit SI/DI addressing (it would miss heap
#   blocks beyond 64 KB once the flat window is open);
# - a memory operand reached through CS: the code segment holds no data,
#   and the data's offsets are the data segment's (com.ld);
# - an allocated section that the flat binary would leave out.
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
string(REGEX MATCHALL "[^\n]*%cs:[^\n]*" bad "${listing}")
if(bad)
  string(REPLACE ";" "\n" bad "${bad}")
  message(FATAL_ERROR "${ELF}: data reached through CS:\n${bad}")
endif()

# objdump -h: "  N name size vma lma offset align" then a line of flags.
execute_process(COMMAND ${OBJDUMP} -h -w ${ELF} OUTPUT_VARIABLE headers RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "objdump -h failed on ${ELF}")
endif()
string(REGEX MATCHALL "\n *[0-9]+ +[^ ]+ +[0-9a-f]+ [^\n]*ALLOC" sections "${headers}")
foreach(s ${sections})
  string(REGEX REPLACE "^\n *[0-9]+ +([^ ]+) +([0-9a-f]+) .*" "\\1;\\2" fields "${s}")
  list(GET fields 0 name)
  list(GET fields 1 size)
  if(NOT name MATCHES "^\\.(text|rodata|data|bss)$" AND NOT size MATCHES "^0+$")
    message(FATAL_ERROR "${ELF}: section ${name} (${size} bytes) is not in the .COM")
  endif()
endforeach()
