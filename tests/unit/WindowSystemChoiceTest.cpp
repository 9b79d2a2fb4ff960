// The choice of window system, for every way the environment and the
// command line can name one, and every answer a compositor can give.
#include "classlib/WindowSystemChoice.h"

#include "classlib/SysUtils.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using TKind = TWindowSystemChoice::TKind;

// Runs the choice of window system over tables of rows, each holding the inputs and the outcome
// expected. ExpectChoice makes the choice for one row, compares either the result or the
// exception, and reports whether the compositor was asked. The first table covers the order of
// preference when no usable name is given, and the second the names that settle the choice. The
// text here is a compositor's reason for not serving, which the expected messages repeat word for
// word.
const std::string NotThere = "the compositor \"wayland-0\" cannot be reached: No such file or directory";

// The two displays are pointers so that a row can tell an unset variable, nullptr, from an empty
// one; the choice must treat both alike.
struct Row {
    const char* What;
    const char* Asked;
    const char* WaylandDisplay;
    const char* XDisplay;
    // Why the compositor cannot serve; empty when it answers.
    std::string Why;
    // The kind chosen, or nothing when the choice fails with Needs as its message.
    std::optional<TKind> Kind;
    // When a choice is made, this is only the start of a message, ending in ", and " so that a
    // later reason can follow it. When the choice fails, it is the whole message.
    std::string Needs;
    std::string Told;
};

// Checks the choice a row makes; returns whether it asked the compositor.
bool ExpectChoice(const Row& Expected)
{
    bool compositorAsked = false;
    // Handed over as a function, so that the choice decides whether to ask at all; the flag
    // records that it did.
    const auto why = [&] {
        compositorAsked = true;
        return Expected.Why;
    };
    try {
        const TWindowSystemChoice choice = WindowSystemToOpen(Expected.Asked, Expected.WaylandDisplay, Expected.XDisplay, why);
        // Also fails a row that expects an exception, since an empty optional equals no kind.
        EXPECT_EQ(choice.Kind, Expected.Kind);
        const char* opened = choice.Kind == TKind::X11 ? Expected.XDisplay
            : choice.Kind == TKind::Wayland           ? Expected.WaylandDisplay
                                                      : nullptr;
        // An unset variable is expected as an empty name: asked for "wayland" without
        // WAYLAND_DISPLAY, the choice is still Wayland, with Display "".
        EXPECT_EQ(choice.Display, opened ? opened : "");
        EXPECT_EQ(choice.Needs, Expected.Needs);
        EXPECT_EQ(choice.Told, Expected.Told);
    } catch (const Exception& error) {
        EXPECT_FALSE(Expected.Kind) << "failed: " << error.what();
        EXPECT_EQ(error.what(), Expected.Needs);
    }
    return compositorAsked;
}

TEST(WindowSystemChoice, ACompositorThatAnswersComesFirstAndX11ServesWhenItCannot)
{
    // Shared by the two rows whose compositor cannot serve: with X11 it stands as it is, and
    // without it "DISPLAY is not set" completes it.
    const std::string both = "Needs a Wayland compositor or an X11 display: " + NotThere + ", and ";
    const std::vector<Row> rows{
        {"a Wayland session with XWayland", "", "wayland-0", ":0", "", TKind::Wayland, "Needs a Wayland compositor, and ", ""},
        {"a Wayland session without XWayland", "", "wayland-0", nullptr, "", TKind::Wayland,
            "Needs a Wayland compositor, and ", ""},
        {"an X11 session", "", nullptr, ":0", "", TKind::X11, "Needs an X11 display, and ", ""},
        {"an empty WAYLAND_DISPLAY", "", "", ":0", "", TKind::X11, "Needs an X11 display, and ", ""},
        {"a compositor that cannot serve, and X11", "", "wayland-0", ":0", NotThere, TKind::X11, both,
            "Runs on X11, as " + NotThere},
        {"a compositor that cannot serve, and no X11", "", "wayland-0", nullptr, NotThere, std::nullopt,
            both + "DISPLAY is not set", ""},
        {"neither", "", nullptr, nullptr, "", std::nullopt,
            "Needs a Wayland compositor or an X11 display, and neither WAYLAND_DISPLAY nor DISPLAY is set", ""},
        {"neither, both empty", "", "", "", "", std::nullopt,
            "Needs a Wayland compositor or an X11 display, and neither WAYLAND_DISPLAY nor DISPLAY is set", ""},
        {"another platform is left to the choice", "eglfs", "wayland-0", ":0", "", TKind::Wayland,
            "Needs a Wayland compositor, and ", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.What);
        const bool asked = ExpectChoice(row);
        // The pointer is tested before its first character, as a row may hold nullptr. Both
        // nullptr and "" count as not named.
        EXPECT_EQ(asked, row.WaylandDisplay && *row.WaylandDisplay) << "the compositor is asked only when named";
    }
}

TEST(WindowSystemChoice, AWindowSystemAskedForByNameIsTheOnlyOneTried)
{
    const std::vector<Row> rows{
        {"xcb in a Wayland session", "xcb", "wayland-0", ":0", "", TKind::X11, "Needs an X11 display, and ", ""},
        {"xcb without DISPLAY", "xcb", "wayland-0", nullptr, "", std::nullopt, "Needs an X11 display, and DISPLAY is not set", ""},
        {"wayland beside X11", "wayland", nullptr, ":0", "", TKind::Wayland, "Needs a Wayland compositor, and ", ""},
        {"wayland with a compositor that cannot serve, beside X11", "wayland", "wayland-0", ":0", NotThere, std::nullopt,
            "Needs a Wayland compositor, and " + NotThere, ""},
        {"offscreen, exactly", "offscreen", "wayland-0", ":0", "", TKind::Offscreen, "", ""},
        {"a name that is not exactly offscreen", "offscreenX", nullptr, ":0", "", TKind::X11, "Needs an X11 display, and ", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.What);
        // Whether the compositor was asked is left unchecked here; the rows settle only the
        // outcome. "wayland" with a failing compositor must fail even though ":0" is there.
        ExpectChoice(row);
    }
}

} // namespace
