// The Node.js build runs the headless game only: there is no page to run in.
#include "web/front_end.h"

namespace web {

bool page_available() { return false; }

int run(const frontend::Options&) { return 1; }

}  // namespace web
