// What the game asks of the page it runs in (web/page/boot.js gives it): each call goes
// to a function or value the page keeps on its Module object, and does nothing (or
// answers "no") when the page has none, as a page opened without boot.js would.
#pragma once

#include <string>

namespace web::page {

bool present();                        // a page is there (not Node.js)
void first_frame();                    // the first frame is drawn: the loading screen goes
void ended(int code);                  // the game is over with this exit code
void persist();                        // a commit to the store: copy it to IndexedDB
bool sync_pending();                   // a copy asked for has not finished yet
bool store_busy();                     // another tab holds the store
const std::string& storage_problem();  // what to tell the player when progress is not saved, or ""
bool open_link(const std::string&);    // a link opened in a new tab; false when it could not be

}  // namespace web::page
