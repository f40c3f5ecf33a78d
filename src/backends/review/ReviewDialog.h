// The desktop review flow's five-star dialog: an overlay canvas above every other, five star
// buttons and "NOT NOW". A rating of four or five opens the store address. The dialog removes
// itself when a button is pressed and then calls `closed`. Main thread only.
#pragma once

#include <functional>
#include <string>

namespace kovra {

class Object;

namespace ReviewDialog {
constexpr const char* OBJECT_NAME = "ReviewDialog";
// Builds and shows the dialog; returns its root object.
Object* Show(const std::string& storeUrl, std::function<void()> closed);
// What a press of star button `stars` (1 to 5) does, also for tests and scripts.
void Rate(int stars, const std::string& storeUrl);
}  // namespace ReviewDialog

}  // namespace kovra
