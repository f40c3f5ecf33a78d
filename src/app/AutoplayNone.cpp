// Stand-in until the autoplay bot is written: replace this file with the bot's (one definition
// of CreateAutoplayBot in the app).
#include "app/Autoplay.h"

namespace kovra {

std::unique_ptr<AutoplayBot> CreateAutoplayBot(int, int, int) { return nullptr; }

}  // namespace kovra
