// The program's clip exporter, installed at start-up (platform/clip.h).
#include "platform/clip.h"

namespace kovra::Clips {
namespace {
std::unique_ptr<ClipExporter>& Slot() {
    static std::unique_ptr<ClipExporter> exporter;
    return exporter;
}
}  // namespace

void SetExporter(std::unique_ptr<ClipExporter> exporter) { Slot() = std::move(exporter); }
ClipExporter* Exporter() { return Slot().get(); }
bool Available() { return Slot() != nullptr; }

}  // namespace kovra::Clips
