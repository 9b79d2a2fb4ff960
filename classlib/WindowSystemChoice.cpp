/*
 * Settles on one window system or throws. A system asked for by name is binding, with no fallback;
 * any other value tries a named Wayland compositor first, then X11. WhyNoCompositor runs at most
 * once per call, and not at all for offscreen or xcb.
 */
#include "classlib/WindowSystemChoice.h"

#include "classlib/SysUtils.h"

namespace {

// An empty value counts as unset.
bool Named(const char* Value)
{
    return Value && *Value;
}

TWindowSystemChoice X11Needing(const char* XDisplay, const std::string& Needs, const std::string& Told = {})
{
    if (!Named(XDisplay))
        throw Exception(Needs + "DISPLAY is not set");
    return {TWindowSystemChoice::TKind::X11, XDisplay, Needs, Told};
}

TWindowSystemChoice WaylandNamed(const char* WaylandDisplay)
{
    // Reached only once WhyNoCompositor returned empty, so an unset WAYLAND_DISPLAY, possible when
    // wayland was asked for, gives an empty name, not an error.
    return {TWindowSystemChoice::TKind::Wayland, Named(WaylandDisplay) ? WaylandDisplay : "", "Needs a Wayland compositor, and ", {}};
}

} // namespace

TWindowSystemChoice WindowSystemToOpen(std::string_view Asked, const char* WaylandDisplay, const char* XDisplay,
    const std::function<std::string()>& WhyNoCompositor)
{
    using TKind = TWindowSystemChoice::TKind;
    if (Asked == "offscreen")
        return {TKind::Offscreen, {}, {}, {}};
    if (Asked == "xcb")
        return X11Needing(XDisplay, "Needs an X11 display, and ");
    if (Asked == "wayland") {
        if (const std::string why = WhyNoCompositor(); !why.empty())
            throw Exception("Needs a Wayland compositor, and " + why);
        return WaylandNamed(WaylandDisplay);
    }
    if (!Named(WaylandDisplay)) {
        // Tested here because X11Needing would blame DISPLAY alone.
        if (!Named(XDisplay))
            throw Exception("Needs a Wayland compositor or an X11 display, and neither WAYLAND_DISPLAY nor DISPLAY is set");
        return X11Needing(XDisplay, "Needs an X11 display, and ");
    }
    const std::string why = WhyNoCompositor();
    if (why.empty())
        return WaylandNamed(WaylandDisplay);
    // If DISPLAY is unset too, the exception gives both reasons: why, then "and DISPLAY is not
    // set".
    return X11Needing(XDisplay, "Needs a Wayland compositor or an X11 display: " + why + ", and ", "Runs on X11, as " + why);
}
