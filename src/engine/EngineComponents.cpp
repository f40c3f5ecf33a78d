// Registers the engine's own component types by the names content files use.
#include "platform/camera_rig.h"
#include "platform/engine.h"
#include "platform/video.h"

namespace kovra {

// Ties the name of each UI, audio, video, camera and mesh component to its C++ type, so that a
// lookup by name can find it. Each string matches its type's name today but is a separate key:
// renaming a type is harmless while its string stays, whereas changing a string cuts off the
// content files that still use the old one.
void RegisterEngineComponents() {
    RegisterComponent<Canvas>("Canvas");
    RegisterComponent<RectTransform>("RectTransform");
    RegisterComponent<PortraitLayout>("PortraitLayout");
    RegisterComponent<SafeArea>("SafeArea");
    RegisterComponent<NoticeText>("NoticeText");
    RegisterComponent<Text>("Text");
    RegisterComponent<Image>("Image");
    RegisterComponent<RawImage>("RawImage");
    RegisterComponent<Slider>("Slider");
    RegisterComponent<Outline>("Outline");
    RegisterComponent<Button>("Button");
    RegisterComponent<PointerEvents>("PointerEvents");
    RegisterComponent<AudioSource>("AudioSource");
    RegisterComponent<VideoPlayer>("VideoPlayer");
    RegisterComponent<Camera>("Camera");
    RegisterComponent<MeshRenderer>("MeshRenderer");
    RegisterComponent<DirectionalLight>("DirectionalLight");
    RegisterComponent<VirtualCamera>("VirtualCamera");
    RegisterComponent<CameraStateSelector>("CameraStateSelector");
    RegisterComponent<CameraBrain>("CameraBrain");
    RegisterComponent<CameraClearance>("CameraClearance");
}

}  // namespace kovra
