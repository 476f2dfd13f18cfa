#include "dos/cmdline.h"

namespace vv::dos {

void split_tail(const uint8_t* tail, const char* program, Args* out) {
    int length = tail[0];
    if (length > kTailMax) length = kTailMax;
    const uint8_t* in = tail + 1;

    out->argc = 1;
    out->argv[0] = program;
    int w = 0;
    int k = 0;
    for (;;) {
        while (k < length && (in[k] == ' ' || in[k] == '\t')) ++k;
        if (k >= length || in[k] == '\r') break;
        out->argv[out->argc++] = &out->text[w];
        bool quoted = false;
        for (; k < length && in[k] != '\r'; ++k) {
            const char c = static_cast<char>(in[k]);
            if (c == '"') {
                quoted = !quoted;
                continue;
            }
            if (!quoted && (c == ' ' || c == '\t')) break;
            out->text[w++] = c;
        }
        out->text[w++] = '\0';
    }
    out->argv[out->argc] = nullptr;
}

}  // namespace vv::dos
