# The C functions the core and the DOS platform use. Every string instruction
# carries the 32-bit address-size prefix (ESI, EDI, ECX): heap blocks lie
# beyond 64 KB from DS once the flat window is open. The compiler's own
# inline string code is turned off (-mstringop-strategy=libcall), so these
# are the only string instructions in the program.

        .code16
        .section .text.libc, "ax"

# void* memcpy(void* d, const void* s, size_t n)
        .globl  memcpy
memcpy:
        pushl   %esi
        pushl   %edi
        movl    12(%esp), %edi
        movl    16(%esp), %esi
        movl    20(%esp), %ecx
        movl    %edi, %eax
        addr32 rep movsb
        popl    %edi
        popl    %esi
        retl

# void* memmove(void* d, const void* s, size_t n)
        .globl  memmove
memmove:
        pushl   %esi
        pushl   %edi
        movl    12(%esp), %edi
        movl    16(%esp), %esi
        movl    20(%esp), %ecx
        movl    %edi, %eax
        cmpl    %esi, %edi
        jbe     1f
        # Destination above the source: copy from the top down.
        leal    -1(%esi,%ecx), %esi
        leal    -1(%edi,%ecx), %edi
        std
        addr32 rep movsb
        cld
        jmp     2f
1:
        addr32 rep movsb
2:
        popl    %edi
        popl    %esi
        retl

# void* memset(void* d, int c, size_t n)
        .globl  memset
memset:
        pushl   %edi
        movl    8(%esp), %edi
        movl    12(%esp), %eax
        movl    16(%esp), %ecx
        movl    %edi, %edx
        addr32 rep stosb
        movl    %edx, %eax
        popl    %edi
        retl

# int memcmp(const void* a, const void* b, size_t n)
        .globl  memcmp
memcmp:
        pushl   %esi
        pushl   %edi
        movl    12(%esp), %esi
        movl    16(%esp), %edi
        movl    20(%esp), %ecx
        xorl    %eax, %eax
        jecxz   1f
        addr32 repe cmpsb
        je      1f
        movzbl  -1(%esi), %eax
        movzbl  -1(%edi), %edx
        subl    %edx, %eax
1:
        popl    %edi
        popl    %esi
        retl

# size_t strlen(const char* s)
        .globl  strlen
strlen:
        pushl   %edi
        movl    8(%esp), %edi
        xorl    %eax, %eax
        movl    $0xFFFFFFFF, %ecx
        addr32 repne scasb
        movl    $0xFFFFFFFE, %eax
        subl    %ecx, %eax
        popl    %edi
        retl

# int strcmp(const char* a, const char* b)
        .globl  strcmp
strcmp:
        pushl   %esi
        pushl   %edi
        movl    12(%esp), %esi
        movl    16(%esp), %edi
1:
        movzbl  (%esi), %eax
        movzbl  (%edi), %edx
        subl    %edx, %eax
        jnz     2f
        testl   %edx, %edx
        jz      2f
        incl    %esi
        incl    %edi
        jmp     1b
2:
        popl    %edi
        popl    %esi
        retl

        .section .note.GNU-stack, "", @progbits
