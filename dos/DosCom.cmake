# Real-mode DOS programs from C++: gcc -m16 objects linked into a flat .COM.

# An object library compiled for real mode. The host build's directory
# options (sanitizers and the like) are replaced, not added to.
function(vv_dos_objects name)
  # 16-bit real mode on an 80386: no SSE, no PIC, no stack protector (its
  # canary lives in a segment we do not have), no inline string instructions
  # (they would use 16-bit SI/DI and miss heap blocks beyond 64 KB).
  # Stack frames aligned to 4 bytes, the i386 ABI's own: gcc's 16 bytes
  # serve SSE, which this program has none of, and cost some 1.7 KB of
  # code and padding. EBP only ever holds a frame: an address made with it
  # goes through SS, whose limit stays 64 KB, and a heap block's would fault.
  set(VV_DOS_CXX_FLAGS
    -m16 -march=i386 -Os -mpreferred-stack-boundary=2 -fno-omit-frame-pointer
    -ffreestanding -fno-pie -fno-pic
    -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables -fno-unwind-tables
    -fno-stack-protector -fno-threadsafe-statics -fno-sanitize=all
    -mstringop-strategy=libcall -ffunction-sections -fdata-sections -fstack-usage
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)
  set(VV_DOS_ASM_FLAGS -m16 -march=i386)
  add_library(${name} OBJECT ${ARGN})
  set_property(TARGET ${name} PROPERTY COMPILE_OPTIONS
    "$<$<COMPILE_LANGUAGE:CXX>:${VV_DOS_CXX_FLAGS}>"
    "$<$<COMPILE_LANGUAGE:ASM>:${VV_DOS_ASM_FLAGS}>")
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
endfunction()

# vv_dos_com(NAME <file name> OBJECTS <object libraries...>)
# Links the objects into <bin>/<file name>, checks the result, keeps the ELF
# and a map beside the object files for size reports.
function(vv_dos_com target)
  cmake_parse_arguments(COM "" "NAME" "OBJECTS" ${ARGN})
  set(out ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${COM_NAME})
  set(elf ${CMAKE_CURRENT_BINARY_DIR}/${COM_NAME}.elf)
  set(objs)
  foreach(lib ${COM_OBJECTS})
    list(APPEND objs $<TARGET_OBJECTS:${lib}>)
  endforeach()
  add_custom_command(
    OUTPUT ${out} ${elf}
    # The code's offsets and the data's overlap, one segment each: com.ld
    # itself places the data after the code in the file.
    COMMAND ${CMAKE_LINKER} -m elf_i386 -nostdlib --gc-sections --no-warn-rwx-segments
            --no-check-sections -T ${CMAKE_SOURCE_DIR}/dos/com.ld -Map=${elf}.map -o ${elf} ${objs}
    COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} -DELF=${elf}
            -P ${CMAKE_SOURCE_DIR}/dos/check_com.cmake
    COMMAND ${CMAKE_OBJCOPY} -O binary -j .text -j .rodata -j .data ${elf} ${out}
    DEPENDS ${objs} ${CMAKE_SOURCE_DIR}/dos/com.ld ${CMAKE_SOURCE_DIR}/dos/check_com.cmake
    COMMAND_EXPAND_LISTS
    COMMENT "Linking ${COM_NAME}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${out})
  # The object files are another target's outputs: only Ninja would see that
  # through the file dependencies, the Makefile generator needs the order.
  add_dependencies(${target} ${COM_OBJECTS})
endfunction()
