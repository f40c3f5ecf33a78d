// Which addresses App::OpenUrl may hand to the desktop's opener: web pages and app-store pages
// only, as plain text without spaces or control characters. Any thread.
#pragma once

#include <string_view>

namespace kovra {

// http:// and https:// with a host, or the store schemes market:// and itms-apps:// (itms-appss://).
bool IsOpenableUrl(std::string_view url);

}  // namespace kovra
