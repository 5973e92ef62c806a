#pragma once
// Whether the web view's drawing will run on the processor: Mesa's software rasterizers take
// over where the machine offers no graphics device to render on (a virtual machine, a remote
// session, a container), or where the environment asks for them. The web view masks the
// renderer's name from the page, so the page learns it from here.
#include <string>
#include <string_view>

namespace quorvel::shell {

struct GlDeviceFacts {
    std::string_view libgl_always_software = {};  // LIBGL_ALWAYS_SOFTWARE, empty when unset
    std::string_view gallium_driver = {};         // GALLIUM_DRIVER, empty when unset
    bool render_node = false;                     // a DRM render node (renderD*) in /dev/dri
    bool nvidia_device = false;                   // the proprietary driver's /dev/nvidiactl
};

// True when drawing is known to run on the processor: software asked for by the environment,
// or no device a GL driver could render on. A device that turns out slow is not caught here;
// the page also times its own first drawing.
bool draws_on_processor(const GlDeviceFacts& facts);

// Whether `dri_folder` (normally /dev/dri) holds a render node.
bool has_render_node(const std::string& dri_folder);

// The facts of this machine and environment.
bool draws_on_processor_here();

}  // namespace quorvel::shell
