#include "web/page.h"

#include <emscripten.h>

#include <string>

namespace {

// clang-format off
EM_JS(int, page_present, (), {
    return typeof window !== 'undefined' && typeof document !== 'undefined' ? 1 : 0;
});
EM_JS(void, page_call, (const char* name), {
    const f = Module[UTF8ToString(name)];
    if (typeof f === 'function') f();
});
EM_JS(void, page_ended, (int code), {
    if (typeof Module.huntEnded === 'function') Module.huntEnded(code);
});
EM_JS(int, page_flag, (const char* name), {
    const v = Module[UTF8ToString(name)];
    return (typeof v === 'function' ? v() : v) ? 1 : 0;
});
// The page's words into `out` (at most `size` bytes with the ending zero); their length.
EM_JS(int, page_text, (const char* name, char* out, int size), {
    const v = String(Module[UTF8ToString(name)] || "");
    stringToUTF8(v, out, size);
    return lengthBytesUTF8(v);
});
EM_JS(int, page_open_link, (const char* url), {
    if (typeof Module.huntOpenLink !== 'function') return 0;
    return Module.huntOpenLink(UTF8ToString(url)) === false ? 0 : 1;
});
// clang-format on

}  // namespace

namespace web::page {

bool present() { return page_present() != 0; }
void first_frame() { page_call("huntFirstFrame"); }
void ended(int code) { page_ended(code); }
void persist() { page_call("huntPersist"); }
bool sync_pending() { return page_flag("huntSyncPending") != 0; }
bool store_busy() { return page_flag("huntStoreBusy") != 0; }

const std::string& storage_problem() {
    // Read every frame: kept in place, so only a change of the words costs anything.
    static char words[512];
    static std::string last;
    page_text("huntStorageProblem", words, sizeof words);
    if (last != words) last = words;
    return last;
}

bool open_link(const std::string& url) { return page_open_link(url.c_str()) != 0; }

}  // namespace web::page
