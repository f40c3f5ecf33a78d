#include "KovraGame/Scripts/ViewButtonLabel.h"

#include <cctype>

#include "KovraGame/Scripts/MyLevelManager.h"
#include "platform/ui.h"

namespace kovra {

void ViewButtonLabel::OnFrame() {
    // A stored text this short stays in the string's own buffer: no allocation per frame.
    const std::string view = MyLevelManager::SelectedCam();
    if (view == shown_) return;
    shown_ = view;
    if (Text* text = GetObject().GetComponent<Text>()) {
        std::string name = view;
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        text->text = prefix + name;
    }
}

}  // namespace kovra
