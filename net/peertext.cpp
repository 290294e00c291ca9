/*
 * Goes through peer text one UTF-8 sequence at a time, copying what is well formed and harmless to
 * a line and substituting the rest. Both public functions take a 0 from sequenceAt() as one bad
 * byte and step over just that byte, so decoding picks up again at the next one and the loops
 * always advance.
 */
#include "net/peertext.h"

#include <cstdint>
#include <cstdio>

namespace {

// The length of the well-formed UTF-8 sequence at text[at] (overlong forms,
// surrogates and code points past U+10FFFF are not), or 0; `code` gets its
// code point.
size_t sequenceAt(const std::string& text, size_t at, uint32_t& code) {
    const auto byte = [&](size_t k) { return uint8_t(text[at + k]); };
    const uint8_t lead = byte(0);
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    size_t length;
    uint32_t least;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, least = 0x80, code = lead & 0x1Fu;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, least = 0x800, code = lead & 0x0Fu;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, least = 0x10000, code = lead & 0x07u;
    } else {
        return 0;
    }
    // Checked before the continuation bytes are read, so a sequence cut off by the end of the text
    // is refused without reading past it.
    if (at + length > text.size()) return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(k) & 0xC0) != 0x80) return 0;
        code = code << 6 | (byte(k) & 0x3Fu);
    }
    // C0 AF decodes to 0x2F, below the 0x80 a two-byte form must reach, and is refused as
    // overlong; ED A0 80 decodes to the surrogate 0xD800.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

bool isControl(uint32_t code) { return code < 0x20 || (code >= 0x7F && code <= 0x9F); }

}  // namespace

std::string cleanName(const char* bytes, size_t length) {
    const std::string text(bytes, length);
    std::string name;
    for (size_t at = 0; at < text.size();) {
        uint32_t code = 0;
        const size_t n = sequenceAt(text, at, code);
        // A control character costs one '?' however many bytes it has (C2 85 gives one), a broken
        // sequence one for each byte refused.
        if (n == 0 || isControl(code)) {
            name += '?';
            at += n == 0 ? 1 : n;
            continue;
        }
        name.append(text, at, n);
        at += n;
    }
    return name;
}

std::string escapeControls(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        uint32_t code = 0;
        const size_t n = sequenceAt(text, at, code);
        // The backslash is escaped too, so that a typed backslash and n cannot be mistaken for an
        // escaped line end.
        if (n > 0 && !isControl(code) && code != '\\') {
            out.append(text, at, n);
            at += n;
            continue;
        }
        // A failed sequenceAt() can leave a partial value in code: C0 8A leaves 0x0A, which would
        // be written as \n. The byte's own value matches no named escape and comes out as \xc0.
        if (n == 0) code = uint8_t(text[at]);
        const char* named = code == '\n' ? "\\n" : code == '\t' ? "\\t" : code == '\r' ? "\\r" : code == '\\' ? "\\\\" : nullptr;
        if (named) {
            out += named;
        } else {
            // A byte of no sequence, or a C1 control's UTF-8 bytes, each as \xHH.
            for (size_t k = 0; k < (n == 0 ? 1 : n); ++k) {
                char hex[8];
                // Without the uint8_t cast a signed char above 0x7F would be sign-extended and
                // print as ffffff85 instead of 85.
                std::snprintf(hex, sizeof hex, "\\x%02x", unsigned(uint8_t(text[at + k])));
                out += hex;
            }
        }
        at += n == 0 ? 1 : n;
    }
    return out;
}
