/*
 * Checks how drawing on the processor is recognised from a few plain facts, and how a folder is
 * searched for render nodes. The facts are passed in as a struct, so the first test depends on
 * neither the real environment nor the machine's devices. The second works on a temporary folder
 * that it fills step by step.
 */
#include "shell/gl_device.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "shell/random_hex.hpp"

namespace quorvel::shell {
namespace {

TEST(DrawsOnProcessor, FromTheEnvironmentAndTheDevices) {
    struct Case {
        GlDeviceFacts facts;
        bool expected;
    };
    // A software setting wins over a device that is present, while "0" and "false" count as not
    // set. Fields left out keep their defaults, and those named must stay in the order
    // GlDeviceFacts declares them.
    const Case cases[] = {
        {{.render_node = true}, false},
        {{.nvidia_device = true}, false},
        {{}, true},  // no device to render on: Mesa's llvmpipe draws
        {{.libgl_always_software = "1", .render_node = true}, true},
        {{.libgl_always_software = "true", .render_node = true}, true},
        {{.libgl_always_software = "0", .render_node = true}, false},
        {{.libgl_always_software = "false", .render_node = true}, false},
        {{.gallium_driver = "llvmpipe", .render_node = true}, true},
        {{.gallium_driver = "softpipe", .nvidia_device = true}, true},
        {{.gallium_driver = "radeonsi", .render_node = true}, false},
        {{.gallium_driver = "zink", .render_node = true}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(draws_on_processor(c.facts), c.expected)
            << "LIBGL_ALWAYS_SOFTWARE=" << c.facts.libgl_always_software << " GALLIUM_DRIVER=" << c.facts.gallium_driver
            << " render node " << c.facts.render_node << " nvidia " << c.facts.nvidia_device;
    }
}

TEST(HasRenderNode, LooksForRenderNodesOnly) {
    // The random suffix of 12 hex digits keeps test runs at the same time out of each other's
    // folder.
    const auto folder = std::filesystem::temp_directory_path() / ("quorvel-dri-" + random_hex(6));
    EXPECT_FALSE(has_render_node(folder.string()));  // no folder at all
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "card0").put('x');
    EXPECT_FALSE(has_render_node(folder.string()));  // a display device alone renders nothing here
    std::ofstream(folder / "renderD128").put('x');
    EXPECT_TRUE(has_render_node(folder.string()));
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace quorvel::shell
